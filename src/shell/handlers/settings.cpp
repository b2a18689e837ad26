/*
 * Answers the Settings screen's actions. Each handler reads the form values or asks the user
 * through alerts, confirmations and prompts, then calls the ledger, and reports success by writing
 * a note into the state under KEY_BACKUP_NOTE, which settings_screen_pane reads back when the pane
 * is rebuilt. Failures are alerted rather than noted. Most handlers end by navigating to SETTINGS
 * so the pane is rebuilt. Undo and restore instead return a restore outcome carrying a snapshot
 * path and change nothing themselves. register_settings_handlers binds each event name to its
 * handler.
 */
#include "shell/handlers/settings.h"

#include <vector>

#include "gui/popups.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/backup_to.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/paths.h"
#include "ledger/quote.h"
#include "ledger/trim.h"
#include "shell/loop.h"
#include "shell/popups.h"
#include "shell/window.h"
#include "ui/dialogs/records.h"
#include "ui/screens/settings.h"
#include "updater/config_store.h"

namespace hb::shell {
namespace {

// The screen id these handlers navigate back to, so the Settings pane is rebuilt and shows
// whatever note they set.
constexpr const char* SETTINGS = "SETTINGS";

// Puts no separator before the first part: {"a", "b", "c"} gives "a, b, c", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// The rows of a ticked list whose boxes "-…-0-", "-…-1-", … are in the values.
template <class Item, class KeyOf>
std::vector<Item> ticked(const std::vector<Item>& shown, const gui::Values& values, KeyOf key_of) {
  std::vector<Item> chosen;
  // The scan runs from index 0 for as long as key_of(i) is present in the values, so it covers the
  // contiguous run of boxes the pane drew.
  for (std::size_t i = 0; values.count(key_of(i)); ++i) {
    // A ticked box is paired by position with shown[i] from the list the caller passes in; an
    // index past the end of that list is dropped.
    if (gui::value_flag(values, key_of(i)) && i < shown.size()) chosen.push_back(shown[i]);
  }
  return chosen;
}

std::optional<Outcome> back_up_now(UiState& state, ledger::Db& db) {
  // Declared outside the try because the prune step below needs the same folder; if backups_dir
  // throws, the catch alerts and returns before prune runs.
  std::filesystem::path folder;
  try {
    folder = paths::backups_dir();
    // The keeper's standby, when it is of the ledger as it is, becomes the
    // snapshot at once instead of a second copy.
    auto* keeper = snapshot_keeper();
    // Either branch yields the new snapshot's path, and only its file name goes into the note.
    const auto path = keeper ? keeper->take(db, "manual") : ledger::snapshot(db, folder, "manual");
    state.set(KEY_BACKUP_NOTE, "Backed up as " + path.filename().string());
  } catch (const std::exception& e) {
    // A failure leaves KEY_BACKUP_NOTE untouched, so the pane is rebuilt with the note it had
    // before.
    _alert(std::string("Backup failed: ") + e.what(), true);
    return Outcome::nav(SETTINGS);
  }
  // prune gets the same folder and ledger::BACKUP_KEEP; its return value is discarded.
  try {
    (void)ledger::prune(folder, ledger::BACKUP_KEEP);
  } catch (...) {
    // The snapshot is taken; an untidy folder is no reason to say otherwise.
  }
  return Outcome::nav(SETTINGS);
}

// A verified copy of the ledger to a file the user picks, on another drive
// for choice; the program's own snapshots stay where they are.
std::optional<Outcome> back_up_to(UiState& state, ledger::Db& db) {
  // The suggested file name carries today's date, as "hearthbook-backup-" + clock::today() +
  // ".db". Cancelling returns no outcome, so the screen is not rebuilt.
  const auto chosen =
      gui::popup_save_as("Back up the ledger to", {{"Hearthbook ledgers", "*.db"}},
                         "hearthbook-backup-" + clock::today() + ".db", {.title = "Back up to"});
  if (!chosen) return std::nullopt;
  try {
    // The size backup_to returns is formatted by ui::_size_kb for the note.
    const std::uintmax_t size = ledger::backup_to(db, *chosen, paths::backups_dir());
    state.set(KEY_BACKUP_NOTE,
              "Backed up to " + *chosen + " (" + ui::_size_kb(size) + "), checked and complete.");
  } catch (const std::exception& e) {
    // Unlike back_up_now's failure path, the message goes through ledger::user_message and no
    // outcome is returned, so the screen is left as it is.
    _alert(std::string("Backup failed: ") + ledger::user_message(e), true, "Back up to");
    return std::nullopt;
  }
  return Outcome::nav(SETTINGS);
}

std::optional<Outcome> undo(ledger::Db& db) {
  // A snapshot of the ledger exactly as it is (the one taken when the last
  // run ended) would undo nothing: Undo goes back past it.
  const auto newest = ledger::undo_snapshot(db, paths::backups_dir());
  // When undo_snapshot finds nothing, newest_snapshot tells the two cases apart: a snapshot exists
  // but matches the ledger, or none has been taken.
  if (!newest) {
    _alert(ledger::newest_snapshot(paths::backups_dir())
               ? "Nothing to undo — the ledger is exactly as its newest snapshot holds it."
               : "Nothing to undo yet — no snapshot has been taken.");
    return std::nullopt;
  }
  const std::string change = ledger::snapshot_description(*newest);
  // A recorded description names the change, as in Undo "X"?; an empty one falls back to the
  // generic question.
  const std::string question =
      change.empty() ? std::string("Undo the last change?") : "Undo " + hb::quoted(change) + "?";
  if (!_confirm(question + "\n\nThe whole ledger is rolled back to the snapshot taken before it:\n" +
                    newest->filename().string(),
                "Undo last change")) {
    return std::nullopt;
  }
  // Confirming only hands back the snapshot's full path in a restore outcome.
  return Outcome::restore(newest->string());
}

std::optional<Outcome> restore_chosen(const gui::Values& values) {
  // Only kind "restore" makes answer a snapshot path; any other kind makes it the message to
  // alert.
  const auto [kind, answer] = ui::submit_restore(values, paths::backups_dir());
  if (kind != "restore") {
    _alert(answer, true);
    return Outcome::nav(SETTINGS);
  }
  // The confirmation shows just the file name, while the outcome carries the full path.
  const std::string file = std::filesystem::path(answer).filename().string();
  if (!_confirm("Replace the current ledger with this snapshot?\n\n" + file +
                    "\n\nEverything entered since it was taken will be lost.",
                "Restore backup")) {
    return std::nullopt;
  }
  return Outcome::restore(answer);
}

std::optional<Outcome> save_edits(ActionContext& c) {
  // Kind "error" turns the message into an alert and leaves the note as it was; any other kind
  // makes the message the note. Either way the pane is rebuilt.
  const auto [kind, message] = ui::submit_settings_edit(c.values, c.db);
  if (kind == "error") {
    _alert(message, true);
  } else {
    c.state.set(KEY_BACKUP_NOTE, message);
  }
  return Outcome::nav(SETTINGS);
}

std::optional<Outcome> add_category(ActionContext& c) {
  // Reached through settings_category_dialog so it can be replaced. A cancelled dialog (nullopt)
  // or an empty status leaves the note unchanged.
  const auto message = settings_category_dialog()(c.db);
  if (message && !message->empty()) c.state.set(KEY_BACKUP_NOTE, *message);
  return Outcome::nav(SETTINGS);
}

std::optional<Outcome> delete_categories(ActionContext& c) {
  // Ticks are matched by position against the categories listed now.
  const auto chosen = ticked(ledger::list_categories(c.db), c.values, ui::cat_del_key);
  if (chosen.empty()) {
    _alert("Check the box next to the category(ies) you want to delete first.");
    return Outcome::nav(SETTINGS);
  }
  std::vector<std::string> names;
  for (const auto& category : chosen) names.push_back(hb::quoted(category.label));
  // All chosen names are asked about in one confirmation. Declining returns to Settings with
  // nothing deleted.
  if (!_confirm(
          "Delete " + joined(names) +
              "? Transactions on them will be orphaned. You can merge them instead via the Categories page.",
          "Delete categories")) {
    return Outcome::nav(SETTINGS);
  }
  std::vector<std::string> deleted;
  std::string refusals;
  // Each category is deleted on its own, so a ledger::Error for one does not stop the rest.
  // Refusals are joined one per line into a single alert, and the note lists only the categories
  // that were deleted.
  for (const auto& category : chosen) {
    try {
      (void)ledger::delete_category(c.db, category.id);
      deleted.push_back(category.label);
    } catch (const ledger::Error& e) {
      refusals += (refusals.empty() ? "" : "\n") + std::string(e.what());
    }
  }
  if (!refusals.empty()) _alert(refusals, true);
  if (!deleted.empty()) c.state.set(KEY_BACKUP_NOTE, "Deleted categories: " + joined(deleted) + ".");
  return Outcome::nav(SETTINGS);
}

// A group exists only as the name its accounts carry, so a new one has to be
// given to an account; with every live account already in a group there is
// none to give it to, and the user is told so instead of being told of a
// group that does not exist.
std::optional<Outcome> add_group(ActionContext& c) {
  const auto typed = _prompt("New group name:");
  const std::string name = ledger::detail::trim(typed.value_or(""));
  // A cancelled prompt and a name that trims to nothing both return quietly to Settings.
  if (name.empty()) return Outcome::nav(SETTINGS);
  if (ledger::group_exists(c.db, name)) {
    _alert("A group named " + hb::quoted(name) + " already exists.");
    return Outcome::nav(SETTINGS);
  }
  std::optional<ledger::Account> ungrouped;
  // The first account in list_accounts order with no group, or an empty one, receives the new
  // group. It is moved out of the loop's copy, and the loop stops there.
  for (auto& account : ledger::list_accounts(c.db)) {
    if (!account.group_name || account.group_name->empty()) {
      ungrouped = std::move(account);
      break;
    }
  }
  if (!ungrouped) {
    _alert(
        "No group was created: a group is a label carried by accounts, and every account already has one. "
        "Give an account the group " +
            hb::quoted(name) + " on the Accounts page instead.",
        false, "Add group");
    return Outcome::nav(SETTINGS);
  }
  try {
    // Only the group field is set. A ledger refusal is alerted, and no note is written.
    ledger::edit_account(c.db, ungrouped->id, {.group = name});
  } catch (const ledger::Error& e) {
    _alert(e.what(), true);
    return Outcome::nav(SETTINGS);
  }
  c.state.set(KEY_BACKUP_NOTE, "Created group " + hb::quoted(name) + ". It is on the account " +
                                   hb::quoted(ungrouped->name) +
                                   "; move more accounts into it on the Accounts page.");
  return Outcome::nav(SETTINGS);
}

std::optional<Outcome> delete_groups(ActionContext& c) {
  // Group names are re-read from the ledger, and the ticks are matched to them by position.
  const auto chosen = ticked(ledger::group_names(c.db), c.values, ui::group_del_key);
  if (chosen.empty()) {
    _alert("Check the box next to the group(s) you want to delete first.");
    return Outcome::nav(SETTINGS);
  }
  std::vector<std::string> names;
  for (const auto& name : chosen) names.push_back(hb::quoted(name));
  if (!_confirm("Remove group(s) " + joined(names) +
                    "? This detaches all accounts from them — the accounts themselves are not deleted.",
                "Delete groups")) {
    return Outcome::nav(SETTINGS);
  }
  std::vector<std::string> parts;
  for (const auto& name : chosen) {
    // The returned count goes into the note: a count of 3 adds "(3 accounts detached)" after that
    // group's quoted name.
    const std::int64_t detached = ledger::delete_group(c.db, name);
    parts.push_back(hb::quoted(name) + " (" + std::to_string(detached) + " accounts detached)");
  }
  c.state.set(KEY_BACKUP_NOTE, "Removed groups: " + joined(parts) + ".");
  return Outcome::nav(SETTINGS);
}

}  // namespace

gui::Layout settings_screen_pane(ledger::Db& db, const UiState& state) {
  // Both notes are read back from the state each time the pane is built, and the channel is
  // fetched afresh from the configuration store.
  return ui::settings_pane(db, {.backups_dir = paths::backups_dir(),
                                .note = state.text(KEY_BACKUP_NOTE),
                                .channel_note = state.text(KEY_CHANNEL_NOTE),
                                .channel = shown_update_channel()});
}

std::string shown_update_channel() { return updater::get_update_channel(); }

CategoryDialog& settings_category_dialog() {
  // A function-local static, built on first use and returned by reference, so assigning through
  // the reference replaces the dialog for every later "Add category".
  static CategoryDialog dialog = [](ledger::Db& db) { return ui::category_dialog(db); };
  return dialog;
}

void register_settings_handlers(Dispatch& dispatch) {
  // The backup handlers take only the state and the database out of the context.
  dispatch.add("ACT:BACKUP_NOW", [](ActionContext& c) { return back_up_now(c.state, c.db); });
  dispatch.add("ACT:BACKUP_TO", [](ActionContext& c) { return back_up_to(c.state, c.db); });
  // Ctrl+Z on any screen asks exactly what the Undo button asks.
  for (const char* event : {"ACT:UNDO", UNDO_SHORTCUT_KEY}) {
    // Both event names are bound to the same lambda, so they run the same handler.
    dispatch.add(event, [](ActionContext& c) { return undo(c.db); });
  }
  dispatch.add("ACT:DO_RESTORE", [](ActionContext& c) { return restore_chosen(c.values); });
  // The browse button fills its path box itself; nothing is left to do.
  dispatch.add("ACT:IHT_BROWSE", [](ActionContext&) -> std::optional<Outcome> { return std::nullopt; });
  dispatch.add("ACT:SETTINGS_SAVE", save_edits);
  dispatch.add("ACT:SETTINGS_ADD_CAT", add_category);
  dispatch.add("ACT:SETTINGS_DEL_CAT", delete_categories);
  dispatch.add("ACT:SETTINGS_ADD_GROUP", add_group);
  dispatch.add("ACT:SETTINGS_DEL_GROUP", delete_groups);
}

}  // namespace hb::shell
