// The Settings screen as data (settings, channel line, snapshots, the inline
// editor) and its two submit functions: the editor's save and the choice of
// snapshot to restore.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/categories.h"
#include "ledger/settings.h"
#include "ledger/transactions.h"
#include "ledger/version.h"
#include "support/fixture_ledger.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/screens/settings.h"

namespace hb::ui {
namespace {

namespace fs = std::filesystem;
using Table = std::vector<std::vector<std::string>>;

std::string text_of(const gui::Layout& layout, const std::string& key) { return gui::get(layout, key).text; }

bool has_text(const gui::Layout& layout, std::string_view text) {
  return gui::find_text(layout, text) != nullptr;
}

// A real SQLite file of exactly `pages` pages of 512 bytes, so it is a sound
// snapshot whatever the listing checks.
void database_of_pages(const fs::path& path, int pages) {
  {
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA page_size = 512");
    // Page 1 holds the schema and each empty table adds one root page, so `pages - 1` tables make
    // `pages` pages. For example, 3 pages means tables t1 and t2, and 3 × 512 = 1536 bytes.
    for (int i = 1; i < pages; ++i) db.exec("CREATE TABLE t" + std::to_string(i) + " (x)");
  }
  ASSERT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(pages) * 512) << path;
}

TEST(SettingsPane, WithoutSnapshotsSaysSoAndShowsAnEmptyTable) {
  test::TempLedger l;
  test::TempDir backups;
  const gui::Layout pane = settings_pane(*l, {.backups_dir = backups.path()});
  EXPECT_TRUE(has_text(pane, "No snapshots yet — one is taken daily, before every change, and on exit."));
  const gui::Element& table = gui::get(pane, BACKUP_TABLE);
  EXPECT_TRUE(table.table.rows.empty());
  EXPECT_EQ(table.height, 4) << "an empty table still shows 4 blank rows";
  EXPECT_EQ(table.table.headings, (std::vector<std::string>{"When", "Type", "Size", "Taken before"}));
  EXPECT_TRUE(backup_ids(backups.path()).empty());
  // A missing backups folder setting (nullopt) gives an empty id list rather than an error.
  EXPECT_TRUE(backup_ids(std::nullopt).empty());
  // A folder that does not exist gives no rows either, so the pane can be built before any
  // snapshot has been taken.
  EXPECT_TRUE(_backup_table_rows(backups.path() / "missing").empty());
  EXPECT_EQ(text_of(pane, BACKUP_NOTE), "");
}

TEST(SettingsPane, SnapshotTableAndIdsListTheSameFilesInTheSameOrder) {
  test::TempLedger l;
  test::TempDir backups;
  database_of_pages(backups / "hearthbook-20260911-120000-auto.db", 3);          // 1536 bytes
  database_of_pages(backups / "hearthbook-20260912-090000-pre-action.db", 5);    // 2560 bytes
  database_of_pages(backups / "hearthbook-20260912-090000-pre-action-1.db", 2);  // 1024 bytes
  database_of_pages(backups / "hearthbook-20261399-250000-manual.db", 7);        // 3584 bytes
  { std::ofstream(backups / "notes.txt") << "not a snapshot"; }

  // list_backups is the reference here. The table rows and the ids are compared to it index by
  // index, so all three must keep the same order and the same set of files.
  const auto entries = ledger::list_backups(backups.path());
  // Four, not five: notes.txt in the same folder is skipped.
  ASSERT_EQ(entries.size(), 4u);
  const Table rows = _backup_table_rows(backups.path());
  const auto ids = backup_ids(backups.path());
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_EQ(ids.size(), 4u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(ids[i], entries[i].path) << i;
    // Column 1 of each row is the snapshot's type label.
    EXPECT_EQ(rows[i][1], entries[i].label) << i;
  }
  // Rows are looked up by file name, so the expected rows below do not depend on the sort order.
  // An absent name gives an empty row, which fails the comparison instead of indexing past the
  // end.
  const auto row_of = [&](const std::string& name) {
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (ids[i].filename() == name) return rows[i];
    return std::vector<std::string>{};
  };
  EXPECT_EQ(row_of("hearthbook-20260911-120000-auto.db"),
            (std::vector<std::string>{"2026-09-11 12:00:00", "auto", "2 KB", ""}));
  EXPECT_EQ(row_of("hearthbook-20260912-090000-pre-action.db"),
            (std::vector<std::string>{"2026-09-12 09:00:00", "pre-action", "2 KB", ""}));
  // This file shares its stamp with the one above and differs only by its -1 suffix. Both are
  // listed, with the same When text; only their sizes tell them apart.
  EXPECT_EQ(row_of("hearthbook-20260912-090000-pre-action-1.db"),
            (std::vector<std::string>{"2026-09-12 09:00:00", "pre-action", "1 KB", ""}));
  EXPECT_EQ(row_of("hearthbook-20261399-250000-manual.db"),
            (std::vector<std::string>{"20261399-250000", "manual", "4 KB", ""}))
      << "an impossible time shows its raw stamp";

  const gui::Layout pane = settings_pane(*l, {.backups_dir = backups.path(), .note = "Backed up as x.db"});
  EXPECT_EQ(gui::get(pane, BACKUP_TABLE).table.rows, rows);
  // rows[0] is the newest snapshot, and the summary line is built from its When and Type cells.
  EXPECT_TRUE(has_text(pane, "Latest snapshot: " + rows[0][0] + " (" + rows[0][1] + ")"));
  EXPECT_EQ(text_of(pane, BACKUP_NOTE), "Backed up as x.db");

  // The third row restores the third-newest snapshot.
  gui::Values values{{BACKUP_TABLE, gui::Rows{2}}};
  // The selection is a zero-based row index, so Rows{2} picks ids[2]. The result pairs the action
  // "restore" with that snapshot's path as a string.
  EXPECT_EQ(submit_restore(values, backups.path()),
            (std::pair<std::string, std::string>{"restore", ids[2].string()}));
}

TEST(SettingsPane, SizesAreWholeKilobytesWithHalvesToTheEvenNeighbour) {
  const std::pair<std::uintmax_t, const char*> cases[] = {
      {0, "0 KB"},    {511, "0 KB"},  {512, "0 KB"},  {513, "1 KB"},  {1024, "1 KB"},
      {1536, "2 KB"}, {2560, "2 KB"}, {3584, "4 KB"}, {2559, "2 KB"}, {2561, "3 KB"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(_size_kb(bytes), shown) << bytes;
}

TEST(SubmitRestore, RefusesWithoutSnapshotsOrWithoutAUsableSelection) {
  test::TempDir backups;
  using Result = std::pair<std::string, std::string>;
  const Result none{"error", "There are no snapshots to restore from yet."};
  // With no snapshots, this message wins even when a row is selected.
  EXPECT_EQ(submit_restore({{BACKUP_TABLE, gui::Rows{0}}}, backups.path()), none);
  // A missing backups folder setting counts as having no snapshots, even with no selection at all.
  EXPECT_EQ(submit_restore({}, std::nullopt), none);

  // With one snapshot, only row 0 is valid.
  database_of_pages(backups / "hearthbook-20260911-120000-auto.db", 2);
  const Result pick{"error", "Pick a snapshot from the list first."};
  // The four forms are: no table key, an empty selection, row 1 (one past the only row) and a
  // negative row. Each gets the same refusal.
  for (const gui::Values& values : std::vector<gui::Values>{{},
                                                            {{BACKUP_TABLE, gui::Rows{}}},
                                                            {{BACKUP_TABLE, gui::Rows{1}}},
                                                            {{BACKUP_TABLE, gui::Rows{-1}}}}) {
    EXPECT_EQ(submit_restore(values, backups.path()), pick);
  }
  // Row 0 is used and row 5 is ignored, even though row 5 is out of range.
  EXPECT_EQ(submit_restore({{BACKUP_TABLE, gui::Rows{0, 5}}}, backups.path()).first, "restore")
      << "the first selected row counts";
}

TEST(SettingsPane, ShowsTheSettingsTableTheLedgerFileAndTheChannel) {
  test::TempLedger l;
  ledger::set_setting(*l, ledger::IHT_DATABASE_PATH, "/home/me/heirloft.db");
  ledger::set_setting(*l, ledger::IHT_INTEGRATION_ENABLED, "1");
  const gui::Layout pane = settings_pane(*l);
  EXPECT_EQ(gui::get(pane, SETTINGS_TABLE).table.rows,
            (Table{{"Heirloft database", "/home/me/heirloft.db"}, {"Heirloft link", "On"}}))
      << "readable names, never the stored keys";
  // An empty path is shown as "(none chosen)", and "0" is shown as Off.
  ledger::set_setting(*l, ledger::IHT_DATABASE_PATH, "");
  ledger::set_setting(*l, ledger::IHT_INTEGRATION_ENABLED, "0");
  // A key the screen has no label for is still shown. Its underscores become spaces and its first
  // letter is capitalised. The expected rows come out in alphabetical order of their shown names.
  ledger::set_setting(*l, "future_option_x", "7");
  EXPECT_EQ(
      gui::get(settings_pane(*l), SETTINGS_TABLE).table.rows,
      (Table{{"Future option x", "7"}, {"Heirloft database", "(none chosen)"}, {"Heirloft link", "Off"}}));
  EXPECT_TRUE(has_text(pane, "Ledger file: " + l.path.string()));
  EXPECT_EQ(text_of(pane, UPDATE_CHANNEL), "stable");
  EXPECT_EQ(gui::get(pane, UPDATE_CHANNEL).items, (std::vector<std::string>{"stable", "latest"}));
  EXPECT_TRUE(has_text(pane, "Running v" + std::string(APP_VERSION) +
                                 " on the stable channel — Stable: you are offered a build only once it "
                                 "has been promoted here, so this lags the newest release on purpose."));
  EXPECT_TRUE(gui::find(pane, "ACT:CHECK_UPDATES"));
  EXPECT_TRUE(gui::find(pane, "ACT:SETTINGS_CHANNEL"));

  const gui::Layout latest = settings_pane(*l, {.channel = "latest"});
  EXPECT_EQ(text_of(latest, UPDATE_CHANNEL), "latest");
  EXPECT_TRUE(has_text(latest, "Running v" + std::string(APP_VERSION) +
                                   " on the latest channel — Latest: every build, including fixes not "
                                   "yet promoted to stable — newer, but less tested."));
  // A channel outside the two offered items falls back to "stable".
  EXPECT_EQ(text_of(settings_pane(*l, {.channel = "beta"}), UPDATE_CHANNEL), "stable");
  EXPECT_TRUE(has_text(settings_pane(*l, {.channel_note = "Update channel saved: latest"}),
                       "Update channel saved: latest"));
}

TEST(SettingsEditPane, OneRowPerCategoryAndGroupInListOrder) {
  test::FixtureLedger l;
  ledger::archive_account(*l, l.loan);  // its group stays on the other two credit accounts
  const gui::Layout pane = settings_edit_pane(*l);
  const auto categories = ledger::list_categories(*l);
  const Table& cat_rows = gui::get(pane, SETTINGS_CAT_TABLE).table.rows;
  ASSERT_EQ(cat_rows.size(), categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) {
    EXPECT_EQ(cat_rows[i], (std::vector<std::string>{std::to_string(categories[i].id), categories[i].name,
                                                     categories[i].kind}));
    EXPECT_EQ(text_of(pane, cat_id_key(i)), std::to_string(categories[i].id));
    EXPECT_FALSE(gui::get(pane, cat_id_key(i)).visible);
    EXPECT_EQ(text_of(pane, cat_rename_key(i)), categories[i].name);
    const gui::Element& kind = gui::get(pane, cat_kind_key(i));
    EXPECT_EQ(kind.text, categories[i].kind);
    EXPECT_TRUE(kind.disabled) << "a category's kind is fixed once it exists";
    EXPECT_FALSE(gui::get(pane, cat_del_key(i)).checked);
  }
  // Row keys stop at the category count: no element exists one past the last row.
  EXPECT_FALSE(gui::find(pane, cat_id_key(categories.size())));

  const std::vector<std::string> groups = {"Credit & loans", "Everyday", "Savings"};
  EXPECT_EQ(gui::get(pane, SETTINGS_GROUP_TABLE).table.rows, (Table{{groups[0]}, {groups[1]}, {groups[2]}}));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Groups have no number, so the hidden id box of a group row holds its original name. This
    // lets a rename be matched to the group it came from.
    EXPECT_EQ(text_of(pane, group_id_key(i)), groups[i]);
    EXPECT_EQ(text_of(pane, group_rename_key(i)), groups[i]);
  }
  for (const auto& kind : ledger::KIND_LABELS) {
    // Each account kind code gets an element keyed "-ACCT-KIND-<code>-", whose text is the code
    // itself.
    EXPECT_EQ(text_of(pane, "-ACCT-KIND-" + std::string(kind.code) + "-"), kind.code);
  }
  // The fixture stores no link setting, so the box starts unticked and the path box starts empty.
  EXPECT_FALSE(gui::get(pane, IHT_ENABLED).checked) << "no row reads as off";
  EXPECT_EQ(text_of(pane, IHT_DB_PATH), "");
  const gui::Element& browse = gui::get(pane, "ACT:IHT_BROWSE");
  EXPECT_EQ(browse.target, IHT_DB_PATH);
  EXPECT_FALSE(browse.events) << "the browse button only fills its box";
  for (const char* key : {"ACT:SETTINGS_ADD_CAT", "ACT:SETTINGS_DEL_CAT", "ACT:SETTINGS_ADD_GROUP",
                          "ACT:SETTINGS_DEL_GROUP", "ACT:SETTINGS_SAVE"}) {
    EXPECT_TRUE(gui::find(pane, key)) << key;
  }
  // The whole screen at its natural height, for looking at it.
  test::screenshot(gui::Window(settings_pane(*l), {.show = false}), "settings_pane");
}

// ---- saving the inline editor ------------------------------------------------

struct SettingsSave : ::testing::Test {
  // gtest builds a fresh fixture for each test, so each test starts with its own ledger.
  test::FixtureLedger l;
  std::vector<ledger::Category> categories = ledger::list_categories(*l);

  // A Qt application must exist before form() builds a real Window.
  void SetUp() override { (void)test::qt_app(); }

  // The value map the editor's window hands over as built.
  gui::Values form() { return gui::Window(settings_edit_pane(*l), {.show = false}).values(); }
  // Turns a category id into the editor row index used by the row keys. It throws if the id is
  // absent, so a wrong setup fails loudly.
  std::size_t row_of(std::int64_t category_id) {
    for (std::size_t i = 0; i < categories.size(); ++i)
      if (categories[i].id == category_id) return i;
    throw std::logic_error("no such row");
  }
  std::string name_of(std::int64_t id) {
    // A category that no longer exists gives a default Category's name.
    return ledger::get_category(*l, id).value_or(ledger::Category{}).name;
  }
  // Everything a save may write, to show that nothing was.
  std::string ledger_dump() {
    std::string out;
    // This covers category names, every account's group including archived ones ("-" when there is
    // none) and every setting. Comparing two dumps therefore catches any write a save could make.
    for (const auto& c : ledger::list_categories(*l)) out += c.name + "|";
    for (const auto& a : ledger::list_accounts(*l, {.include_archived = true}))
      out += a.group_name.value_or("-") + "|";
    for (const auto& s : ledger::list_settings(*l)) out += s.key + "=" + s.value + "|";
    return out;
  }
};

TEST_F(SettingsSave, AnUneditedFormHasNothingToSave) {
  // Also with a sub-category that shares a top-level category's name: only
  // what changed is renamed, and names clash only beside the same parent.
  (void)ledger::create_category(*l, "Fuel", "expense", {.parent_id = l.household});
  EXPECT_EQ(submit_settings_edit(form(), *l),
            (std::pair<std::string, std::string>{"ok", "No changes to save."}));
  EXPECT_EQ(ledger::get_setting(*l, ledger::IHT_INTEGRATION_ENABLED), "0") << "written as off";

  // An unseeded ledger has no category or group rows at all, and its form still saves as "ok".
  test::TempLedger empty(/*seed=*/false);
  const gui::Values values = gui::Window(settings_edit_pane(*empty), {.show = false}).values();
  EXPECT_EQ(submit_settings_edit(values, *empty),
            (std::pair<std::string, std::string>{"ok", "No changes to save."}));
}

TEST_F(SettingsSave, AClashRefusesTheWholeSaveBeforeAnyWrite) {
  const std::int64_t fuel = l.id_of("categories", "Fuel");
  ledger::create_category(*l, "Diesel", "expense", {.parent_id = fuel});
  ledger::create_category(*l, "Petrol", "expense", {.parent_id = fuel});
  const std::int64_t archived = ledger::create_account(*l, "Old joint", {.group = "Joint"});
  ledger::archive_account(*l, archived);
  categories = ledger::list_categories(*l);
  const std::size_t groceries = row_of(l.groceries), household = row_of(l.household),
                    utilities = row_of(l.utilities);
  const std::size_t diesel = row_of(l.id_of("categories", "Diesel"));

  const struct {
    const char* what;
    std::vector<std::pair<std::string, gui::Value>> edits;
    std::string message;
  } cases[] = {
      {"another top-level name, ignoring case",
       {{cat_rename_key(groceries), std::string("Renamed first")},
        {cat_rename_key(household), std::string(" UTILITIES ")}},
       "A category named 'UTILITIES' already exists at the top level."},
      {"a sub-category given its sibling's name",
       {{cat_rename_key(diesel), std::string("petrol")}},
       "A category named 'petrol' already exists under Fuel."},
      {"two rows given the same new name",
       {{cat_rename_key(household), std::string("Home")}, {cat_rename_key(utilities), std::string("home")}},
       "A category named 'home' already exists at the top level."},
      {"a category that has gone",
       {{cat_id_key(groceries), std::string("99999")}},
       "A category on this screen has been deleted since it was shown — reload the screen."},
      {"a blank group name",
       {{cat_rename_key(groceries), std::string("Food")}, {group_rename_key(1), std::string("   ")}},
       "Group name cannot be blank."},
      {"a group only an archived account uses",
       {{cat_rename_key(groceries), std::string("Food")}, {group_rename_key(1), std::string("Joint")}},
       "A group named 'Joint' already exists."},
      {"a group renamed onto another live one",
       {{group_rename_key(0), std::string("Savings")}},
       "A group named 'Savings' already exists."},
  };
  // Each case starts from a fresh form. It also ticks the link box, so a save that went ahead
  // would change the settings in the dump.
  for (const auto& c : cases) {
    gui::Values values = form();
    for (const auto& [key, value] : c.edits) values[key] = value;
    values[IHT_ENABLED] = true;
    const std::string before = ledger_dump();
    EXPECT_EQ(submit_settings_edit(values, *l), (std::pair<std::string, std::string>{"error", c.message}))
        << c.what;
    EXPECT_EQ(ledger_dump(), before) << c.what << ": nothing written";
  }
}

// Name clashes are checked before any write, but a delete's in-use check happens during writing.
// The order is category renames, then deletes, then groups, so the rename lands and the group
// rename does not.
TEST_F(SettingsSave, ARefusedDeleteAfterRenamesKeepsTheRenames) {
  (void)ledger::add_transaction(*l, l.current, "2026-01-05", -2000, {.category_id = l.groceries});
  gui::Values values = form();
  values[cat_rename_key(row_of(l.household))] = std::string("Home");
  values[cat_del_key(row_of(l.groceries))] = true;
  values[group_rename_key(1)] = std::string("Day to day");
  const auto [kind, message] = submit_settings_edit(values, *l);
  EXPECT_EQ(kind, "error");
  EXPECT_EQ(message, "category 'Groceries' is used by transactions and cannot be deleted");
  EXPECT_EQ(name_of(l.household), "Home") << "written before the refusal";
  EXPECT_EQ(name_of(l.groceries), "Groceries");
  EXPECT_TRUE(ledger::group_exists(*l, "Everyday")) << "group writes come after the refusal";
}

TEST_F(SettingsSave, WritesRenamesDeletionsGroupsAndTheLinkInOrder) {
  const std::int64_t spare = ledger::create_category(*l, "Spare", "expense");
  // Refreshed so that row_of can find Spare's row.
  categories = ledger::list_categories(*l);
  gui::Values values = form();
  values[cat_rename_key(row_of(l.household))] = std::string("  Home  ");
  values[cat_rename_key(row_of(l.utilities))] = std::string("");      // a cleared box keeps the name
  values[cat_kind_key(row_of(l.utilities))] = std::string("income");  // never read
  values[cat_del_key(row_of(spare))] = true;
  values[group_rename_key(1)] = std::string("Day to day");  // "Everyday"
  values[group_del_key(2)] = true;                          // "Savings"
  values[group_rename_key(2)] = std::string("Not kept");    // a detached group is not renamed first
  values[IHT_ENABLED] = true;
  values[IHT_DB_PATH] = std::string("  /home/me/heirloft.db ");

  const auto [kind, message] = submit_settings_edit(values, *l);
  EXPECT_EQ(kind, "ok");
  // Only what changed, by name.
  EXPECT_EQ(message,
            "Changes saved: Home, deleted Spare, Day to day, deleted group Savings, Heirloft link on.");
  EXPECT_EQ(name_of(l.household), "Home");
  EXPECT_EQ(name_of(l.utilities), "Utilities");
  EXPECT_EQ(ledger::get_category(*l, l.utilities)->kind, "expense");
  EXPECT_FALSE(ledger::get_category(*l, spare));
  // Savings is deleted and Everyday is renamed, leaving two groups.
  EXPECT_EQ(ledger::group_names(*l), (std::vector<std::string>{"Credit & loans", "Day to day"}));
  EXPECT_FALSE(ledger::group_exists(*l, "Not kept"));
  EXPECT_EQ(ledger::get_setting(*l, ledger::IHT_INTEGRATION_ENABLED), "1");
  // The path is stored trimmed, even though the message does not mention it.
  EXPECT_EQ(ledger::get_setting(*l, ledger::IHT_DATABASE_PATH), "/home/me/heirloft.db");
}

}  // namespace
}  // namespace hb::ui
