// The Settings screen's handlers through the real dispatch table, answered by
// the pop-up responder: back up now, undo, restore a chosen snapshot, save the
// inline editor, and add or delete categories and account groups.
#include <gtest/gtest.h>

#include <fstream>

#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/categories.h"
#include "ledger/paths.h"
#include "ledger/transactions.h"
#include "shell/handlers/settings.h"
#include "shell/loop.h"
#include "shell/window.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "ui/screens/settings.h"

namespace hb::shell {
namespace {

// This is the outcome of handlers that redraw the Settings screen.
const Outcome TO_SETTINGS = Outcome::nav("SETTINGS");

struct SettingsHandlers : ::testing::Test {
  test::TempHome home;  // the backups folder lives in the temporary data folder
  test::FixtureLedger l;
  test::PopupRecorder popups;
  // A fresh state per test, so no note or choice carries over between tests.
  UiState state;

  // The state opens on Settings, the screen these handlers redraw.
  SettingsHandlers() { state.set(KEY_SCREEN, "SETTINGS"); }

  // Answers one event as the loop would, on the Settings window as built now,
  // with `changes` made to its values first.
  std::optional<Outcome> press(const std::string& event, const gui::Values& changes = {}) {
    // The hidden window is rebuilt from the ledger and state on each press, so its rows match what
    // the pane builds now.
    gui::Window window(settings_screen_pane(*l, state), {.show = false});
    gui::Values values = window.values();
    // Values in `changes` overwrite the window's values, standing for ticks and edits made before
    // the button is pressed.
    for (const auto& [key, value] : changes) values[key] = value;
    return handle_action(event, values, *l, window, state);
  }
  // The backups folder is listed again on each call, so the counts follow what is on disk at that
  // moment.
  std::vector<ledger::BackupEntry> snapshots() { return ledger::list_backups(paths::backups_dir()); }
  // This returns the row index that the rename and delete keys are built from, which is the
  // position of the id in list_categories order.
  std::size_t category_row(std::int64_t id) {
    const auto all = ledger::list_categories(*l);
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].id == id) return i;
    // An id that is not in the list throws, which fails the test instead of letting it use a wrong
    // row.
    throw std::logic_error("no such category");
  }
};

TEST_F(SettingsHandlers, BackUpNowTakesAManualSnapshotAndNotesItsName) {
  EXPECT_EQ(press("ACT:BACKUP_NOW"), TO_SETTINGS);
  ASSERT_EQ(snapshots().size(), 1u);
  // A snapshot taken with this button is labelled "manual".
  EXPECT_EQ(snapshots()[0].label, "manual");
  // The note names the new snapshot, and no pop-up is raised.
  EXPECT_EQ(state.text("backup_note"), "Backed up as " + snapshots()[0].name);
  EXPECT_TRUE(popups.shown.empty());
}

TEST_F(SettingsHandlers, AFailedBackupSaysWhyAndChangesNothingElse) {
  std::filesystem::create_directories(paths::data_dir());
  { std::ofstream(paths::data_dir() / "backups") << "a file where the folder should be"; }
  // This handler is given an empty layout and no values.
  gui::Window window(gui::Layout{}, {.show = false});
  // Even on failure the handler answers with the Settings redraw.
  EXPECT_EQ(handle_action("ACT:BACKUP_NOW", {}, *l, window, state), TO_SETTINGS);
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_TRUE(popups.shown[0].message.starts_with("Backup failed: ")) << popups.shown[0].message;
  // A failed backup leaves no note.
  EXPECT_FALSE(state.contains("backup_note"));
}

TEST_F(SettingsHandlers, UndoOffersTheNewestSnapshotAndOnlyAYesRestoresIt) {
  // With no snapshot on disk, Undo only says so and answers with no outcome.
  EXPECT_EQ(press("ACT:UNDO"), std::nullopt);
  EXPECT_EQ(popups.messages(), std::vector<std::string>{"Nothing to undo yet — no snapshot has been taken."});

  // The stamps are fixed, which makes the pre-action snapshot at 10:00 the newest.
  const auto older = ledger::snapshot(*l, paths::backups_dir(), "auto", "20260101-090000");
  const auto newest = ledger::snapshot(*l, paths::backups_dir(), "pre-action", "20260101-100000");
  (void)older;
  // The ledger still equals the newest snapshot, so Undo declines without asking.
  EXPECT_EQ(press("ACT:UNDO"), std::nullopt);
  EXPECT_EQ(popups.shown.back().message,
            "Nothing to undo — the ledger is exactly as its newest snapshot holds it.")
      << "a snapshot of the ledger as it is would undo nothing";
  // Adding a payee directly makes the ledger differ from its newest snapshot.
  l->exec("INSERT INTO payees (name) VALUES ('Since the snapshots')");
  popups.answer_no();
  // After a No, Undo answers with no outcome, and the confirmation names the newest snapshot's
  // file.
  EXPECT_EQ(press("ACT:UNDO"), std::nullopt);
  EXPECT_EQ(popups.shown.back().title, "Undo last change");
  EXPECT_EQ(popups.shown.back().message,
            "Undo the last change?\n\nThe whole ledger is rolled back to the snapshot taken before it:\n" +
                newest.filename().string());
  // The button and the shortcut key each need a Yes. Each answers with a restore outcome that
  // carries the newest snapshot's full path.
  for (const char* event : {"ACT:UNDO", UNDO_SHORTCUT_KEY}) {
    popups.answer_yes();
    EXPECT_EQ(press(event), Outcome::restore(newest.string())) << event;
  }
  EXPECT_EQ(snapshots().size(), 2u) << "undo takes no snapshot and deletes none";
}

TEST_F(SettingsHandlers, RestoreSelectedMapsTheRowToItsSnapshotAfterAConfirmation) {
  // With no snapshots, Restore raises an error and redraws Settings.
  EXPECT_EQ(press("ACT:DO_RESTORE"), TO_SETTINGS);
  EXPECT_EQ(popups.shown.back().message, "There are no snapshots to restore from yet.");
  EXPECT_EQ(popups.shown.back().kind, gui::PopupKind::Error);

  for (const char* stamp : {"20260101-090000", "20260102-090000", "20260103-090000"})
    (void)ledger::snapshot(*l, paths::backups_dir(), "manual", stamp);
  // With snapshots but no row selected, Restore asks for a pick.
  EXPECT_EQ(press("ACT:DO_RESTORE"), TO_SETTINGS);
  EXPECT_EQ(popups.shown.back().message, "Pick a snapshot from the list first.");

  // backup_ids lists the snapshot paths in table order, so row n restores ids[n].
  const auto ids = ui::backup_ids(paths::backups_dir());
  popups.answer_no();
  // After a No the handler answers with no outcome at all, not a Settings redraw.
  EXPECT_EQ(press("ACT:DO_RESTORE", {{ui::BACKUP_TABLE, gui::Rows{1}}}), std::nullopt);
  EXPECT_EQ(popups.shown.back().title, "Restore backup");
  EXPECT_EQ(popups.shown.back().message, "Replace the current ledger with this snapshot?\n\n" +
                                             ids[1].filename().string() +
                                             "\n\nEverything entered since it was taken will be lost.");
  popups.answer_yes();
  // After a Yes, row 2 maps to its snapshot and the answer is a restore outcome carrying that
  // path.
  EXPECT_EQ(press("ACT:DO_RESTORE", {{ui::BACKUP_TABLE, gui::Rows{2}}}), Outcome::restore(ids[2].string()));
}

TEST_F(SettingsHandlers, SaveChangesNotesItsAnswerOrShowsTheRefusal) {
  // The rename is typed into the Household row's rename field, found through category_row.
  EXPECT_EQ(
      press("ACT:SETTINGS_SAVE", {{ui::cat_rename_key(category_row(l.household)), std::string("Home")}}),
      TO_SETTINGS);
  // A save that succeeds puts its answer in the note and raises no pop-up.
  EXPECT_TRUE(state.text_or("backup_note").starts_with("Changes saved: ")) << state.text_or("backup_note");
  EXPECT_EQ(ledger::get_category(*l, l.household)->name, "Home");
  EXPECT_TRUE(popups.shown.empty());

  // Clearing the note shows whether the refused save below writes one.
  state.erase("backup_note");
  // Two top-level rows renamed to the same name are refused with one message, and no note is set.
  EXPECT_EQ(press("ACT:SETTINGS_SAVE", {{ui::cat_rename_key(0), std::string("Utilities")},
                                        {ui::cat_rename_key(1), std::string("Utilities")}}),
            TO_SETTINGS);
  EXPECT_EQ(popups.messages(),
            std::vector<std::string>{"A category named 'Utilities' already exists at the top level."});
  EXPECT_FALSE(state.contains("backup_note"));
}

TEST_F(SettingsHandlers, AddCategoryPutsTheDialogsMessageInTheNote) {
  // The dialog hook is global, so the saved one is put back at the end for the tests that follow.
  CategoryDialog saved = settings_category_dialog();
  int opened = 0;
  // The fake dialog reports an added category on its first opening and returns nullopt, a cancel,
  // on every later one.
  settings_category_dialog() = [&](ledger::Db&) -> std::optional<std::string> {
    return ++opened == 1 ? std::optional<std::string>("Added category 'Books'.") : std::nullopt;
  };
  EXPECT_EQ(press("ACT:SETTINGS_ADD_CAT"), TO_SETTINGS);
  EXPECT_EQ(state.text("backup_note"), "Added category 'Books'.");
  EXPECT_EQ(press("ACT:SETTINGS_ADD_CAT"), TO_SETTINGS) << "cancelled";
  EXPECT_EQ(state.text("backup_note"), "Added category 'Books'.") << "a cancel leaves the note";
  settings_category_dialog() = saved;
}

TEST_F(SettingsHandlers, DeletingTickedCategoriesGathersTheRefusalsInOneAlert) {
  // With nothing ticked, the handler only asks for a tick.
  EXPECT_EQ(press("ACT:SETTINGS_DEL_CAT"), TO_SETTINGS);
  EXPECT_EQ(popups.messages(),
            std::vector<std::string>{"Check the box next to the category(ies) you want to delete first."});

  // Books has no transactions, while Groceries and Pets each get one, which makes those two in
  // use.
  const std::int64_t books = ledger::create_category(*l, "Books", "expense");
  const std::int64_t pets = l.id_of("categories", "Pets");
  (void)ledger::add_transaction(*l, l.current, "2026-01-05", -2000, {.category_id = l.groceries});
  (void)ledger::add_transaction(*l, l.current, "2026-01-06", -300, {.category_id = pets});
  // The delete ticks are keyed by the categories' row indices.
  const gui::Values ticked{{ui::cat_del_key(category_row(l.groceries)), true},
                           {ui::cat_del_key(category_row(books)), true},
                           {ui::cat_del_key(category_row(pets)), true}};
  popups.answer_no();
  // A No at the confirmation deletes nothing and still redraws Settings.
  EXPECT_EQ(press("ACT:SETTINGS_DEL_CAT", ticked), TO_SETTINGS);
  EXPECT_TRUE(ledger::get_category(*l, books)) << "No deletes nothing";

  // Clearing the pop-ups makes index 0 the confirmation and index 1 the alert.
  popups.shown.clear();
  popups.answer_yes();
  EXPECT_EQ(press("ACT:SETTINGS_DEL_CAT", ticked), TO_SETTINGS);
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[0].title, "Delete categories");
  EXPECT_EQ(popups.shown[0].message,
            "Delete 'Books', 'Groceries', 'Pets'? Transactions on them will be orphaned. You can merge them "
            "instead "
            "via the Categories page.");
  EXPECT_EQ(popups.shown[1].kind, gui::PopupKind::Error);
  // Both refusals are gathered in one error, one line each.
  EXPECT_EQ(popups.shown[1].message,
            "category 'Groceries' is used by transactions and cannot be deleted\ncategory 'Pets' is used by "
            "transactions and cannot be deleted");
  EXPECT_FALSE(ledger::get_category(*l, books));
  // The note lists only the category that was actually deleted.
  EXPECT_EQ(state.text("backup_note"), "Deleted categories: Books.");
}

TEST_F(SettingsHandlers, AddGroupGivesTheNameToOneUngroupedAccountOrSaysWhyNot) {
  // A cancelled prompt changes nothing.
  popups.answer_cancel();
  EXPECT_EQ(press("ACT:SETTINGS_ADD_GROUP"), TO_SETTINGS);
  // A name that is only spaces is dropped like a cancel.
  popups.type("   ");
  EXPECT_EQ(press("ACT:SETTINGS_ADD_GROUP"), TO_SETTINGS);
  popups.type("Everyday");
  EXPECT_EQ(press("ACT:SETTINGS_ADD_GROUP"), TO_SETTINGS);
  EXPECT_EQ(popups.shown.back().message, "A group named 'Everyday' already exists.");
  // The first pop-up recorded is the name prompt.
  EXPECT_EQ(popups.shown.front().message, "New group name:");

  // Every starter account has a group: nobody can carry a new one.
  popups.type("Holiday fund");
  // A new name with no ungrouped live account to carry it is not created, and the handler says
  // why.
  EXPECT_EQ(press("ACT:SETTINGS_ADD_GROUP"), TO_SETTINGS);
  EXPECT_EQ(popups.shown.back().title, "Add group");
  EXPECT_TRUE(popups.shown.back().message.starts_with("No group was created")) << popups.shown.back().message;
  EXPECT_FALSE(ledger::group_exists(*l, "Holiday fund"));
  EXPECT_FALSE(state.contains("backup_note")) << "never a note of a group that was not created";

  // The archived account is left out. Of the two live ungrouped accounts, only Holiday pot gets
  // the group.
  const std::int64_t archived = ledger::create_account(*l, "Old tin");
  ledger::archive_account(*l, archived);
  const std::int64_t pot = ledger::create_account(*l, "Holiday pot");
  const std::int64_t jar = ledger::create_account(*l, "Jam jar");
  // The typed name is trimmed before it is stored.
  popups.type("  Holiday fund ");
  EXPECT_EQ(press("ACT:SETTINGS_ADD_GROUP"), TO_SETTINGS);
  EXPECT_EQ(
      state.text("backup_note"),
      "Created group 'Holiday fund'. It is on the account 'Holiday pot'; move more accounts into it on the "
      "Accounts page.");
  EXPECT_EQ(ledger::get_account(*l, pot)->group_name, "Holiday fund");
  EXPECT_FALSE(ledger::get_account(*l, jar)->group_name) << "one account only";
  EXPECT_FALSE(ledger::get_account(*l, archived)->group_name) << "never an archived one";
}

TEST_F(SettingsHandlers, RemovingTickedGroupsDetachesTheirAccounts) {
  EXPECT_EQ(press("ACT:SETTINGS_DEL_GROUP"), TO_SETTINGS);
  EXPECT_EQ(popups.messages(),
            std::vector<std::string>{"Check the box next to the group(s) you want to delete first."});
  // Groups in order: Credit & loans, Everyday, Savings.
  const gui::Values ticked{{ui::group_del_key(0), true}, {ui::group_del_key(2), true}};
  // Closing the confirmation counts as a No, so Savings is still there.
  popups.answer_close();
  EXPECT_EQ(press("ACT:SETTINGS_DEL_GROUP", ticked), TO_SETTINGS);
  EXPECT_TRUE(ledger::group_exists(*l, "Savings"));
  popups.answer_yes();
  EXPECT_EQ(press("ACT:SETTINGS_DEL_GROUP", ticked), TO_SETTINGS);
  EXPECT_EQ(popups.shown.back().title, "Delete groups");
  EXPECT_EQ(
      popups.shown.back().message,
      "Remove group(s) 'Credit & loans', 'Savings'? This detaches all accounts from them — the accounts "
      "themselves are not deleted.");
  // The note gives each removed group with the number of accounts it held: 3 and 2.
  EXPECT_EQ(state.text("backup_note"),
            "Removed groups: 'Credit & loans' (3 accounts detached), 'Savings' (2 accounts detached).");
  // Only the unticked group remains.
  EXPECT_EQ(ledger::group_names(*l), std::vector<std::string>{"Everyday"});
}

}  // namespace
}  // namespace hb::shell
