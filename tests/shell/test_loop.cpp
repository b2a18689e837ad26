// The window loop driven by scripted events, offscreen: navigation, quitting,
// routing to handlers, the pre-action snapshot, and restores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <fstream>
#include <set>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/error.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "shell/loop.h"
#include "shell/popups.h"
#include "shell/services.h"
#include "shell/startup.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"

namespace hb::shell {
namespace {

namespace act = gui::act;

// Adds 1 for each backup whose label equals the argument, since the bool comparison converts to 0
// or 1. Tests compare this count before and after an action to see whether that action took a
// snapshot.
int snapshots_labelled(const std::string& label) {
  int n = 0;
  for (const auto& entry : ledger::list_backups(paths::backups_dir())) n += entry.label == label;
  return n;
}

// Members are built in declaration order, so the temporary home exists before the temporary ledger
// is made, and it is torn down after it. Each test starts with an empty UiState.
struct LoopTest : ::testing::Test {
  test::TempHome home;  // the backups folder lives in the temporary data folder
  test::TempLedger ledger;
  UiState state;
};

// Each case runs the loop on a one-event script. The outcome must match, and the script must be
// used up, which shows the loop returned on that event instead of reading again. Closing the
// window gives the same quit outcome as the QUIT button.
TEST_F(LoopTest, SidebarAndHomeButtonsNavigateQuitAndCloseQuit) {
  const struct {
    gui::Action action;
    Outcome outcome;
  } cases[] = {
      {act::press("GO:PAYEES"), Outcome::nav("PAYEES")},
      {act::press("GO:HOME"), Outcome::nav("HOME")},
      {act::press("NAV:SETTINGS"), Outcome::nav("SETTINGS")},
      {act::press("ACT:TRANSFER"), Outcome::nav("TRANSFERS")},
      {act::press("ACT:IMPORT"), Outcome::nav("IMPORT")},
      {act::press("QUIT"), Outcome::quit()},
      {act::close(), Outcome::quit()},
  };
  for (const auto& c : cases) {
    gui::Script script{c.action};
    // The Dispatch is empty, so these outcomes come from the loop's own routing and not from
    // registered handlers.
    EXPECT_EQ(run(*ledger, state, Dispatch{}), c.outcome) << c.action.key;
    EXPECT_EQ(script.remaining(), 0u);
  }
}

TEST_F(LoopTest, EventsWithoutAnOutcomeKeepTheWindowUp) {
  int helped = 0;
  Services s = default_services();
  // With a fresh state, the help service must receive "HOME" as the current screen; the counter
  // proves it was called exactly once.
  s.show_help = [&](const std::string& screen) {
    EXPECT_EQ(screen, "HOME");
    ++helped;
  };
  ScopedServices scoped(std::move(s));
  // "Record opening balances" has no handler in this table: it yields nothing.
  gui::Script script{act::press("HELP"), act::press("UPDATE"), act::press("ACT:OPENING"), act::press("QUIT")};
  // Only QUIT ends the loop. HELP, UPDATE and ACT:OPENING each leave it reading again.
  EXPECT_EQ(run(*ledger, state, Dispatch{}), Outcome::quit());
  EXPECT_EQ(helped, 1);
  // Four reads on a single window means none of the first three events rebuilt the window.
  EXPECT_EQ(script.reads().size(), 4u) << "one window read four times";
}

// A slow update server must never keep the first window from the screen: the
// start-up check runs once that window is up, and only once.
TEST_F(LoopTest, TheStartUpUpdateCheckRunsOnceTheFirstWindowIsShown) {
  // Gets one entry per call of the check, recording whether any top-level widget was visible at
  // that moment.
  std::vector<bool> window_shown;
  Services s = default_services();
  s.startup_update_check = [&](ledger::Db&, UiState&) {
    bool shown = false;
    for (QWidget* w : QApplication::topLevelWidgets()) shown = shown || w->isVisible();
    window_shown.push_back(shown);
  };
  ScopedServices scoped(std::move(s));
  // Turns the start-up check on in the state that both runs below share.
  state.set(KEY_STARTUP_UPDATE_CHECK, true);
  {
    // The first run sits in its own block, so its script is gone before the second script is made.
    gui::Script script{act::press("GO:PAYEES")};
    EXPECT_EQ(run(*ledger, state, Dispatch{}), Outcome::nav("PAYEES"));
  }
  gui::Script script{act::press("QUIT")};
  EXPECT_EQ(run(*ledger, state, Dispatch{}), Outcome::quit());
  // A single true shows two things: the check ran only during the first run, and only after a
  // window was visible. The second run on the same state did not call it again.
  EXPECT_EQ(window_shown, std::vector<bool>{true});
}

// The handler gets the event key and the very UiState passed to run. Its write to state is still
// there after run returns, and its Outcome becomes run's result.
TEST_F(LoopTest, HandlersGetTheEventValuesAndStateAndTheirOutcomeLeavesTheLoop) {
  Dispatch dispatch;
  std::string seen;
  dispatch.add("ACT:ADD_TX", [&](ActionContext& ctx) -> std::optional<Outcome> {
    seen = ctx.event;
    ctx.state.set("home_note", "added");
    return Outcome::nav("REGISTER");
  });
  gui::Script script{act::press("ACT:ADD_TX")};
  EXPECT_EQ(run(*ledger, state, dispatch), Outcome::nav("REGISTER"));
  EXPECT_EQ(seen, "ACT:ADD_TX");
  EXPECT_EQ(state.text("home_note"), "added");
}

// The recorder answers no, so _confirm returns false and the handler yields nothing. The loop then
// goes on to QUIT. One pre-action snapshot still exists, so it was taken before the handler ran,
// whatever the handler then decided.
TEST_F(LoopTest, AChangingActionCancelledInItsDialogStillLeavesAPreActionSnapshot) {
  Dispatch dispatch;
  dispatch.add("ACT:ADD_TX", [](ActionContext&) -> std::optional<Outcome> {
    if (!_confirm("Add a transaction?", "Add")) return std::nullopt;
    return Outcome::nav("REGISTER");
  });
  test::PopupRecorder popups;
  popups.answer_no();
  gui::Script script{act::press("ACT:ADD_TX"), act::press("QUIT")};
  EXPECT_EQ(run(*ledger, state, dispatch), Outcome::quit());
  EXPECT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(snapshots_labelled("pre-action"), 1);
}

TEST_F(LoopTest, OnlyChangingActionsAreSnapshotted) {
  gui::Values none;
  gui::Window window(gui::Layout{}, {.show = false});
  // Even with no handler registered yet, a changing action gets its undo point.
  EXPECT_EQ(handle_action("ACT:VOID_TX", none, *ledger, window, state, Dispatch{}), std::nullopt);
  EXPECT_EQ(snapshots_labelled("pre-action"), 1);
  // Undo, restore, backup, report, the account selector, transfer navigation and an unknown key
  // all leave the count at 1. ACT:TRANSFER is routed but not mutating, so it is not snapshotted.
  for (const char* event : {"ACT:UNDO", "ACT:DO_RESTORE", "ACT:BACKUP_NOW", "ACT:REPORT", "-REG-ACCOUNT-",
                            "ACT:TRANSFER", "ACT:NO_SUCH"}) {
    (void)handle_action(event, none, *ledger, window, state, Dispatch{});
  }
  EXPECT_EQ(snapshots_labelled("pre-action"), 1);
}

TEST_F(LoopTest, EditingARowFromATableTakesItsUndoPoint) {
  gui::Values none;
  gui::Window window(gui::Layout{}, {.show = false});
  // A double-click or Return on a row opens its edit dialog: a change.
  for (const char* event : {"-REG-TABLE-", "-TX-TABLE-"}) {
    // Each pass writes a payee row with a distinct name, then expects exactly one more pre-action
    // snapshot than before the call.
    ledger->exec("INSERT INTO payees (name) VALUES ('" + std::string(event) + "')");
    const int before = snapshots_labelled("pre-action");
    (void)handle_action(event, none, *ledger, window, state, Dispatch{});
    EXPECT_EQ(snapshots_labelled("pre-action"), before + 1) << event;
  }
}

// With a plain file at the backups path, no snapshot folder can exist. handle_action must still
// run the handler and return its outcome, so the snapshot error does not escape as an exception.
TEST_F(LoopTest, ASnapshotFailureDoesNotStopTheAction) {
  // A file where the backups folder should be: no snapshot can be taken.
  std::filesystem::create_directories(paths::data_dir());
  { std::ofstream(paths::data_dir() / "backups") << "in the way"; }
  Dispatch dispatch;
  bool ran = false;
  dispatch.add("ACT:ADD_PAYEE", [&](ActionContext&) -> std::optional<Outcome> {
    ran = true;
    return Outcome::nav("PAYEES");
  });
  gui::Window window(gui::Layout{}, {.show = false});
  EXPECT_EQ(handle_action("ACT:ADD_PAYEE", {}, *ledger, window, state, dispatch), Outcome::nav("PAYEES"));
  EXPECT_TRUE(ran);
}

TEST_F(LoopTest, TheRoutingTablesAgree) {
  // A short initialiser list would leave empty entries in the fixed-size tables.
  const std::set<std::string_view> routed(ROUTED_ACTIONS.begin(), ROUTED_ACTIONS.end());
  const std::set<std::string_view> mutating(MUTATING_ACTIONS.begin(), MUTATING_ACTIONS.end());
  // Putting the arrays into sets drops duplicates. Together with the empty-string checks, these
  // sizes show both tables hold that many distinct, non-empty keys.
  EXPECT_EQ(routed.size(), 56u);
  EXPECT_EQ(mutating.size(), 34u);
  EXPECT_EQ(routed.count(""), 0u);
  EXPECT_EQ(mutating.count(""), 0u);
  // Every mutating action must also be routed. ACT:IMPORT navigates in the first test, yet it is
  // not a routed action.
  for (const auto event : MUTATING_ACTIONS) EXPECT_TRUE(is_routed_action(event)) << event;
  EXPECT_TRUE(is_routed_action("ACT:TRANSFER"));
  EXPECT_FALSE(is_routed_action("ACT:IMPORT")) << "answered through GOTO_ACTION only";
  EXPECT_FALSE(is_mutating_action("ACT:UNDO"));
}

TEST(Dispatch, ExactBeatsPrefixAndTwoHandlersForOneEventIsAFault) {
  Dispatch d;
  int which = 0;
  // Each handler uses the comma operator to record which handler ran and then return nothing. That
  // is enough to tell the three registrations apart.
  d.add("-CAT-DEL-", [&](ActionContext&) -> std::optional<Outcome> { return which = 1, std::nullopt; });
  d.add_prefix("-CAT-", [&](ActionContext&) -> std::optional<Outcome> { return which = 2, std::nullopt; });
  d.add_prefix("-CAT-DEL-",
               [&](ActionContext&) -> std::optional<Outcome> { return which = 3, std::nullopt; });
  // Worked case: "-CAT-DEL-3-" has no exact match but matches both prefixes, and the trace below
  // shows the "-CAT-DEL-" prefix wins (3). "-CAT-EDIT-3-" matches only "-CAT-" (2). "-PAY-DEL-3-"
  // matches nothing.
  EXPECT_TRUE(d.handles("-CAT-DEL-"));
  EXPECT_TRUE(d.handles("-CAT-DEL-3-"));
  EXPECT_TRUE(d.handles("-CAT-EDIT-3-"));
  EXPECT_FALSE(d.handles("-PAY-DEL-3-"));
  test::TempLedger ledger;
  UiState state;
  gui::Values values;
  test::qt_app();
  gui::Window window(gui::Layout{}, {.show = false});
  for (const auto& [event, expected] :
       std::vector<std::pair<std::string, int>>{{"-CAT-DEL-", 1}, {"-CAT-DEL-3-", 3}, {"-CAT-EDIT-3-", 2}}) {
    ActionContext ctx{event, values, *ledger, window, state};
    (void)(*d.find(event))(ctx);
    EXPECT_EQ(which, expected) << event;
  }
  // A repeated exact key or a repeated prefix throws std::logic_error. This happens even when the
  // new handler is empty.
  EXPECT_THROW(d.add("-CAT-DEL-", {}), std::logic_error);
  EXPECT_THROW(d.add_prefix("-CAT-", {}), std::logic_error);
}

// A handler that asks for a restore: the loop closes the ledger, puts the
// snapshot back, reopens it and rebuilds on the same screen with a note.
TEST(WindowLoop, RestoreReplacesTheLedgerAndComesBackOnTheSameScreen) {
  test::TempHome home;
  ledger::OpenLedger open = ledger::open_ledger(paths::ledger_path());
  // The snapshot is taken before the account is created, so restoring it must make that account
  // disappear.
  const auto snapshot = ledger::snapshot(*open.db, paths::backups_dir(), "manual");
  (void)ledger::create_account(*open.db, "Added after the snapshot");

  // The Home pane has no restore button; any button of it will do for the handler.
  Dispatch dispatch;
  dispatch.add("ACT:OPENING",
               [&](ActionContext&) -> std::optional<Outcome> { return Outcome::restore(snapshot.string()); });
  UiState state;
  // The screen starts as HOME, with three pane notes. After the restore, two of the notes are gone
  // and channel_note remains.
  state.set(KEY_SCREEN, "HOME");
  state.set("home_note", "dropped on the way to Settings");
  state.set("channel_note", "the Settings screen's own");
  state.set("payee_note", "dropped too");
  bool checked = false;
  // The inspect step runs on the window that is rebuilt after the restore, between the restoring
  // press and QUIT.
  gui::Script script{act::press("ACT:OPENING"), act::inspect([&](gui::Window& w) {
                       checked = true;
                       EXPECT_TRUE(w.has("-HOME-NOTE-")) << "rebuilt on the same screen";
                     }),
                     act::press("QUIT")};
  // window_loop takes the OpenLedger itself, so afterwards open.db shows the connection the loop
  // reopened.
  window_loop(open, state, dispatch);

  EXPECT_TRUE(checked);
  ASSERT_TRUE(open.db) << "reopened";
  EXPECT_FALSE(ledger::get_raw(*open.db, "Added after the snapshot")) << "the change is undone";
  EXPECT_EQ(state.text("backup_note"), "Restored " + snapshot.filename().string());
  EXPECT_EQ(current_screen(state), "HOME");
  EXPECT_FALSE(state.contains("home_note")) << "pane state cleared as on arriving at Settings";
  EXPECT_FALSE(state.contains("payee_note"));
  EXPECT_TRUE(state.contains("channel_note"));
  // shut_down leaves open.db empty.
  shut_down(open);
  EXPECT_FALSE(open.db);
}

TEST(WindowLoop, ARefusedRestoreIsReportedAndTheUntouchedLedgerReopened) {
  test::TempHome home;
  ledger::OpenLedger open = ledger::open_ledger(paths::ledger_path());
  (void)ledger::create_account(*open.db, "Precious");
  // A non-database file named like a snapshot sits in the backups folder; restoring it must be
  // refused.
  const auto bogus = paths::backups_dir() / "hearthbook-20260101-000000-manual.db";
  { std::ofstream(bogus) << "not a database"; }
  Dispatch dispatch;
  dispatch.add("ACT:OPENING",
               [&](ActionContext&) -> std::optional<Outcome> { return Outcome::restore(bogus.string()); });
  UiState state;
  test::PopupRecorder popups;
  gui::Script script{act::press("ACT:OPENING"), act::press("QUIT")};
  window_loop(open, state, dispatch);
  // Both events were consumed, so the loop showed a window again after the error popup.
  EXPECT_EQ(script.remaining(), 0u) << "the window came back after the refusal";
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_TRUE(popups.shown[0].message.starts_with("Restore failed: refusing to restore"))
      << popups.shown[0].message;
  // A refused restore sets no backup_note.
  EXPECT_FALSE(state.contains("backup_note"));
  ASSERT_TRUE(open.db);
  EXPECT_TRUE(ledger::get_raw(*open.db, "Precious")) << "the live file is untouched";
  shut_down(open);
}

TEST(WindowLoop, NavigationRecordsTheScreenAndDropsOtherPanesState) {
  test::TempHome home;
  ledger::OpenLedger open = ledger::open_ledger(paths::ledger_path());
  UiState state;
  state.set(KEY_SCREEN, "PAYEES");
  state.set("payee_note", "Added");
  // The script leaves PAYEES for HOME and comes back. The note is dropped on the way, and each of
  // the three events is read from its own window.
  gui::Script script{act::press("GO:HOME"), act::press("GO:PAYEES"), act::press("QUIT")};
  window_loop(open, state, Dispatch{});
  EXPECT_EQ(current_screen(state), "PAYEES");
  EXPECT_FALSE(state.contains("payee_note"));
  EXPECT_EQ(script.reads().size(), 3u) << "a fresh window for every screen";
}

}  // namespace
}  // namespace hb::shell
