/*
 * Builds the Settings pane. First comes a sorted read-only table of stored settings under readable
 * names, then the per-computer update channel, then backup snapshots with backup, undo and restore
 * buttons, and finally the household, tax-rule and editing sections. Each editable category or
 * group row gets keys made by row_key from its index, plus a hidden input carrying the row's id or
 * original group name, so a save can match each edited value to its record. backup_ids and
 * _backup_table_rows both list the same directory through list_backups, so a selected BACKUP_TABLE
 * row index maps to a snapshot path.
 */
#include "ui/screens/settings.h"

#include <algorithm>
#include <cstdio>

#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/categories.h"
#include "ledger/settings.h"
#include "ledger/version.h"
#include "ui/blocks.h"
#include "ui/screens/settings_tax.h"

namespace hb::ui {
namespace {

constexpr const char* NO_SNAPSHOTS =
    "No snapshots yet — one is taken daily, before every change, and on exit.";

// The index goes between the family and a closing dash: family "-CAT-ID-" with 3 gives
// "-CAT-ID-3-".
std::string row_key(const char* family, std::size_t i) { return family + std::to_string(i) + "-"; }

gui::Element small_text(std::string text, const gui::Colour& colour,
                        gui::FontStyle style = gui::FontStyle::Plain, std::string key = {}) {
  return gui::Text(std::move(text), {.key = std::move(key), .font = gui::sans(9, style), .colour = colour});
}

gui::Element quiet_button(std::string text, std::string key, int width = 0) {
  return gui::Button(std::move(text), std::move(key), QUIET, {.width = width, .font = gui::sans(9)});
}

// The form's hidden carrier of a row's identity: it travels with the value map
// so the save knows which record each row was built for.
gui::Element hidden_input(std::string key, std::string value) {
  // Never shown, but its value is still in the value map the save reads.
  return gui::Input(std::move(key), std::move(value), {.visible = false});
}

void append(gui::Layout& layout, gui::Layout more) {
  for (auto& row : more) layout.push_back(std::move(row));
}

std::string when_cell(const ledger::BackupEntry& entry) {
  // An entry without a parsed time shows its raw stamp.
  if (!entry.when) return entry.stamp;
  // "HH:MM:SS" needs 8 characters plus the terminator. The % 100 on each field keeps it to at most
  // two digits, so the text always fits the buffer.
  char time[12];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", entry.when->hour % 100, entry.when->minute % 100,
                entry.when->second % 100);
  return dates::format_iso(entry.when->date) + " " + time;
}

// The settings table shows what a user would call a setting, never its
// stored key; a key this version does not know is at least made readable.
std::string setting_name(std::string_view key) {
  // The two link keys get fixed names. Any other key has its underscores turned into spaces and a
  // lowercase ASCII first letter raised, so "default_currency" reads "Default currency".
  if (key == ledger::IHT_INTEGRATION_ENABLED) return "Heirloft link";
  if (key == ledger::IHT_DATABASE_PATH) return "Heirloft database";
  std::string name(key);
  std::replace(name.begin(), name.end(), '_', ' ');
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string setting_value(std::string_view key, std::string value) {
  // The link shows On only when the stored value is exactly "1".
  if (key == ledger::IHT_INTEGRATION_ENABLED) return value == "1" ? "On" : "Off";
  if (key == ledger::IHT_DATABASE_PATH && value.empty()) return "(none chosen)";
  return value;
}

// Compares against every entry in UPDATE_CHANNELS.
bool known_channel(std::string_view channel) {
  return std::find(std::begin(UPDATE_CHANNELS), std::end(UPDATE_CHANNELS), channel) !=
         std::end(UPDATE_CHANNELS);
}

void add_categories(gui::Layout& layout, ledger::Db& db) {
  append(layout, _title("Categories", std::string("Rename inline; a category's kind is fixed once it exists. "
                                                  "Additions and deletions apply on Save.")));
  const std::vector<ledger::Category> categories = ledger::list_categories(db);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(categories.size());
  // The table shows each category's label, while its rename box below holds the bare name.
  for (const auto& c : categories) rows.push_back({std::to_string(c.id), c.label, c.kind});
  layout.push_back(_table({"ID", "Name", "Kind"}, std::move(rows), {6, 30, 8}, SETTINGS_CAT_TABLE, 14));
  const std::vector<std::string> kinds = {"expense", "income"};
  // One edit row per category, in table order, keyed by the same index i.
  for (std::size_t i = 0; i < categories.size(); ++i) {
    const auto& c = categories[i];
    layout.push_back({
        hidden_input(cat_id_key(i), std::to_string(c.id)),
        gui::Input(cat_rename_key(i), c.name, {.width = 30}),
        // Read-only: reports, budgets and sub-categories all rest on a
        // category's kind, so it is fixed once the category exists.
        gui::Combo(cat_kind_key(i), kinds, c.kind,
                   {.width = 8, .tooltip = "The kind is fixed once a category exists", .disabled = true}),
        gui::Check("", cat_del_key(i), false, {.tooltip = "Delete this category"}),
    });
  }
  layout.push_back({gui::Button("Add category", "ACT:SETTINGS_ADD_CAT")});
  layout.push_back({gui::Button("Delete selected", "ACT:SETTINGS_DEL_CAT")});
}

void add_groups(gui::Layout& layout, ledger::Db& db) {
  append(layout,
         _title("Account groups",
                std::string("Free-text labels shared across accounts. Rename propagates; delete detaches.")));
  // Groups have no id of their own, so the hidden input carries the original name as the group's
  // identity.
  const std::vector<std::string> groups = ledger::group_names(db);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(groups.size());
  for (const auto& g : groups) rows.push_back({g});
  layout.push_back(_table({"Group"}, std::move(rows), {40}, SETTINGS_GROUP_TABLE, 14));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    layout.push_back({
        hidden_input(group_id_key(i), groups[i]),
        gui::Input(group_rename_key(i), groups[i], {.width = 30}),
        gui::Check("", group_del_key(i), false, {.tooltip = "Detach every account from this group"}),
    });
  }
  layout.push_back({gui::Button("Add group", "ACT:SETTINGS_ADD_GROUP")});
  layout.push_back({gui::Button("Delete selected", "ACT:SETTINGS_DEL_GROUP")});
}

void add_account_kinds(gui::Layout& layout) {
  append(layout,
         _title("Account Type",
                std::string("The available kinds. Fixed enum — edit per-account on the Accounts page.")));
  // One line per kind code, each under its own key built from the code.
  for (const auto& kind : ledger::KIND_LABELS) {
    layout.push_back({small_text(std::string(kind.code), P.dark, gui::FontStyle::Plain,
                                 "-ACCT-KIND-" + std::string(kind.code) + "-")});
  }
}

void add_heirloft(gui::Layout& layout, ledger::Db& db) {
  append(layout,
         _title("Heirloft Integration", std::string("Heirloft reads this ledger read-only. Enable to add "
                                                    "gift fields to the transaction dialog.")));
  // The box is ticked only for a stored "1"; an unset setting reads as "0".
  const bool enabled = ledger::get_setting(db, ledger::IHT_INTEGRATION_ENABLED, "0") == "1";
  layout.push_back({gui::Check("Connect to Heirloft", IHT_ENABLED, enabled, {.font = gui::sans(9)})});
  layout.push_back({
      gui::Input(IHT_DB_PATH, ledger::get_setting(db, ledger::IHT_DATABASE_PATH),
                 {.width = 42, .font = MONO, .tooltip = "Path to heirloft.db"}),
      gui::FileBrowse("Browse", "ACT:IHT_BROWSE", IHT_DB_PATH, {{"HEIRLOFT DB files", "*.db"}}, {},
                      {.font = gui::sans(9)}),
  });
  layout.push_back({gui::Button("Save changes", "ACT:SETTINGS_SAVE")});
}

}  // namespace

std::string cat_id_key(std::size_t i) { return row_key("-CAT-ID-", i); }
std::string cat_rename_key(std::size_t i) { return row_key("-CAT-RENAME-", i); }
std::string cat_kind_key(std::size_t i) { return row_key("-CAT-KIND-", i); }
std::string cat_del_key(std::size_t i) { return row_key("-CAT-DEL-", i); }
std::string group_id_key(std::size_t i) { return row_key("-GROUP-ID-", i); }
std::string group_rename_key(std::size_t i) { return row_key("-GROUP-RENAME-", i); }
std::string group_del_key(std::size_t i) { return row_key("-GROUP-DEL-", i); }

// Any channel other than exactly "latest" is described as stable.
std::string channel_line(std::string_view channel) {
  const bool latest = channel == "latest";
  const std::string shown = latest ? "latest" : "stable";
  const char* blurb =
      latest ? "Latest: every build, including fixes not yet promoted to stable — newer, but less "
               "tested."
             : "Stable: you are offered a build only once it has been promoted here, so this lags "
               "the newest release on purpose.";
  return std::string("Running v") + APP_VERSION + " on the " + shown + " channel — " + blurb;
}

// Rounds to the nearest KB, with an exact half going to the even number. 1536 bytes gives 1
// remainder 512 with 1 odd, so 2 KB. 2560 gives 2 remainder 512, so it stays 2 KB. 1600 gives
// remainder 576, so 2 KB.
std::string _size_kb(std::uintmax_t bytes) {
  std::uintmax_t kb = bytes / 1024;
  const std::uintmax_t rest = bytes % 1024;
  if (rest > 512 || (rest == 512 && kb % 2 == 1)) ++kb;
  return std::to_string(kb) + " KB";
}

// Without a backups directory there are no ids, just as there are no table rows.
std::vector<std::filesystem::path> backup_ids(const std::optional<std::filesystem::path>& backups_dir) {
  std::vector<std::filesystem::path> ids;
  if (!backups_dir) return ids;
  for (auto& entry : ledger::list_backups(*backups_dir)) ids.push_back(std::move(entry.path));
  return ids;
}

std::vector<std::vector<std::string>> _backup_table_rows(
    const std::optional<std::filesystem::path>& backups_dir) {
  std::vector<std::vector<std::string>> rows;
  if (!backups_dir) return rows;
  for (const auto& entry : ledger::list_backups(*backups_dir)) {
    rows.push_back({when_cell(entry), entry.label, _size_kb(entry.size), entry.description});
  }
  return rows;
}

gui::Layout settings_edit_pane(ledger::Db& db) {
  gui::Layout layout;
  add_categories(layout, db);
  add_groups(layout, db);
  add_account_kinds(layout);
  add_heirloft(layout, db);
  return layout;
}

gui::Layout settings_pane(ledger::Db& db, const SettingsView& view) {
  gui::Layout layout = _title("Settings", std::string("Stored in this ledger's settings table."));
  std::vector<std::vector<std::string>> settings;
  for (auto& s : ledger::list_settings(db)) {
    settings.push_back({setting_name(s.key), setting_value(s.key, std::move(s.value))});
  }
  // Rows are sorted by their display name and then by value, not by stored key.
  std::sort(settings.begin(), settings.end());
  layout.push_back(_table({"Setting", "Value"}, std::move(settings), {26, 26}, SETTINGS_TABLE, 8));
  layout.push_back(
      {gui::Text("Ledger file: " + db.getFilename(), {.font = gui::mono(9), .colour = P.muted})});

  append(layout, _title("Application updates", std::string("Per computer — not stored in this ledger.")));
  // A channel not found in UPDATE_CHANNELS is shown as the default channel.
  const std::string channel =
      known_channel(view.channel) ? view.channel : std::string(DEFAULT_UPDATE_CHANNEL);
  layout.push_back({
      small_text("Update channel", P.dark),
      gui::Combo(UPDATE_CHANNEL, {std::begin(UPDATE_CHANNELS), std::end(UPDATE_CHANNELS)}, channel,
                 {.font = gui::sans(9)}),
      quiet_button("Save channel", "ACT:SETTINGS_CHANNEL"),
      quiet_button("Check now", "ACT:CHECK_UPDATES"),
  });
  // A note from the shell replaces the usual channel description.
  layout.push_back(
      {small_text(view.channel_note.value_or(channel_line(channel)), P.muted, gui::FontStyle::Italic)});

  append(layout, _title("Backup & restore", std::string("Undo is built on the same snapshots.")));
  std::vector<std::vector<std::string>> snapshots = _backup_table_rows(view.backups_dir);
  // The first listed snapshot is the one named as latest, using its When and Type cells.
  layout.push_back({small_text(
      snapshots.empty() ? std::string(NO_SNAPSHOTS)
                        : "Latest snapshot: " + snapshots.front()[0] + " (" + snapshots.front()[1] + ")",
      P.muted)});
  layout.push_back({
      quiet_button("Back up now", "ACT:BACKUP_NOW", 14),
      quiet_button("Back up to\u2026", "ACT:BACKUP_TO", 14),
      quiet_button("Undo last change", "ACT:UNDO", 16),
      small_text(
          "Editing categories, payees and payee roles inline here writes straight to the ledger; snapshots "
          "keep Undo handy.",
          P.muted, gui::FontStyle::Italic),
  });
  layout.push_back(_table({"When", "Type", "Size", "Taken before"}, std::move(snapshots), {20, 11, 8, 62},
                          BACKUP_TABLE, 8));
  layout.push_back({
      gui::Button("Restore selected", "ACT:DO_RESTORE", {P.white, P.money_out},
                  {.width = 16, .font = gui::sans(9)}),
      small_text(view.note.value_or(""), P.muted, gui::FontStyle::Plain, BACKUP_NOTE),
  });

  // Household and tax rules come before the editing sections, which end with the Save changes
  // button.
  append(layout, household_section(db));
  append(layout, tax_rules_section());
  append(layout, settings_edit_pane(db));
  return layout;
}

}  // namespace hb::ui
