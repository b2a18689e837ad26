// Undo and restore end to end through the window loop, offscreen: a change is
// made in the window, undone from Settings (twice) and with Ctrl+Z from the
// Register, and a damaged snapshot is refused with the live file untouched.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "ledger/transactions.h"
#include "shell/startup.h"
#include "shell/window.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "support/temp_ledger.h"
#include "ui/screens/register.h"
#include "ui/screens/settings.h"

namespace hb::shell {
namespace {

namespace act = gui::act;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes so that two reads can be compared byte for byte; a file that
// cannot be opened gives an empty string.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own temporary home, a ledger opened at the path that home gives, a popup
// recorder and an empty UiState. Declaration order matters: home is declared before open, so the
// ledger path is resolved inside the temporary home before open_ledger runs.
struct UndoWalk : ::testing::Test {
  test::TempHome home;
  ledger::OpenLedger open = ledger::open_ledger(paths::ledger_path());
  test::PopupRecorder popups;
  UiState state;

  // The Qt application must exist before any window is built; qt_app is called only for that side
  // effect.
  void SetUp() override { (void)test::qt_app(); }
  // Every test ends by shutting the ledger down, so each test must leave open.db usable.
  void TearDown() override { shut_down(open); }

  // Counts rows straight from the live database, so the check holds whether or not the window has
  // been rebuilt.
  std::int64_t transactions() { return open.db->execAndGet("SELECT COUNT(*) FROM transactions").getInt64(); }
  // The add-transaction dialog filled in and saved from the Register.
  static std::vector<gui::Action> add_purchase() {
    // The steps run in this order: press Add, wait for the dialog titled "Add transaction", fill
    // in the amount and payee, then save. Each test moves the steps into its own Script.
    return {act::press("ACT:ADD_TX"), act::expect_window("Add transaction"), act::set("-AMOUNT-", "45.99"),
            act::set("-PAYEE-", "Tesco"), act::press("-SAVE-")};
  }
};

// Flow: add a purchase on the Register, go to Settings and press Undo. Each pass then checks that
// the purchase is gone and records the backup note. Pass 0 presses Undo a second time and pass 1
// quits.
TEST_F(UndoWalk, UndoFromSettingsPutsTheLedgerBackAndTwiceRestoresTheSameSnapshot) {
  state.set(KEY_SCREEN, "REGISTER");
  std::vector<std::string> notes;
  gui::Script script;
  for (auto& a : add_purchase()) script.then(std::move(a));
  script.then(act::inspect([&](gui::Window& w) { EXPECT_EQ(w.row_count(ui::REG_TABLE), 1u); }))
      .then(act::press("GO:SETTINGS"))
      .then(act::press("ACT:UNDO"));
  // The two passes add two inspect steps, so the script after Undo reads: inspect, Undo, inspect,
  // QUIT.
  for (int pass = 0; pass < 2; ++pass) {
    script
        .then(act::inspect([&](gui::Window& w) {
          EXPECT_EQ(transactions(), 0) << "the purchase is gone";
          // Both passes must record the same note, which shows that the second Undo restored the
          // same pre-action snapshot and not a newer one.
          notes.push_back(w.text(ui::BACKUP_NOTE));
          test::screenshot(w, "settings_after_undo");
        }))
        .then(act::press(pass == 0 ? "ACT:UNDO" : "QUIT"));
  }
  // One yes answer for each Undo confirmation. They are queued before the loop starts because both
  // dialogs come up inside it.
  popups.answer_yes();
  popups.answer_yes();
  // Runs the real window loop until QUIT; the script's steps are taken from inside it.
  window_loop(open, state, default_dispatch());

  // A non-zero remainder would mean the loop ended before the script ran out.
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(current_screen(state), "SETTINGS");
  const auto newest = ledger::newest_snapshot(paths::backups_dir());
  ASSERT_TRUE(newest);
  // The newest snapshot must be the one taken before the purchase, which its file name marks with
  // "-pre-action".
  EXPECT_NE(newest->filename().string().find("-pre-action"), std::string::npos) << *newest;
  const std::string restored = "Restored " + newest->filename().string();
  EXPECT_EQ(notes, (std::vector<std::string>{restored, restored}));
  // Two confirmations naming the same snapshot (the purchase is told on the status line).
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[0].title, "Undo last change");
  EXPECT_EQ(popups.shown[0].message, popups.shown[1].message);
  EXPECT_TRUE(popups.shown[0].message.ends_with(newest->filename().string()));
  // After the loop the live database still has no purchase.
  EXPECT_EQ(transactions(), 0);
}

// Ctrl+Z is fired by emitting the window's QShortcut activated signal from inside an inspect step.
// The single yes answer confirms the undo, and the window must come back on the Register.
TEST_F(UndoWalk, CtrlZOnTheRegisterAsksToUndoAndComesBackOnTheRegister) {
  state.set(KEY_SCREEN, "REGISTER");
  gui::Script script;
  for (auto& a : add_purchase()) script.then(std::move(a));
  script
      .then(act::inspect([&](gui::Window& w) {
        EXPECT_EQ(transactions(), 1);
        // findChild returns the first QShortcut found under the window widget. It must be bound to
        // the platform's standard Undo sequence.
        auto* shortcut = w.widget()->findChild<QShortcut*>();
        ASSERT_NE(shortcut, nullptr);
        EXPECT_EQ(shortcut->key(), QKeySequence(QKeySequence::Undo));
        emit shortcut->activated();
      }))
      .then(act::inspect([&](gui::Window& w) {
        // This step runs after the rebuild that follows the undo; a row count of zero shows the
        // purchase has left the table.
        EXPECT_EQ(w.row_count(ui::REG_TABLE), 0u) << "rebuilt on the Register without the purchase";
      }))
      .then(act::press("QUIT"));
  popups.answer_yes();
  window_loop(open, state, default_dispatch());

  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(current_screen(state), "REGISTER");
  EXPECT_EQ(popups.shown.back().title, "Undo last change");
  // The confirmation names the change by payee and amount, with 45.99 shown as £45.99.
  EXPECT_TRUE(popups.shown.back().message.starts_with("Undo 'Add transaction: Tesco £45.99'?"))
      << "Undo names the change it undoes: " << popups.shown.back().message;
  // The note is read from UiState, not from the window, because the loop has ended.
  EXPECT_TRUE(state.text_or("backup_note").starts_with("Restored hearthbook-"));
  EXPECT_EQ(transactions(), 0);
}

// Setup outside the window: add one transaction, take a pre-action snapshot, cut that snapshot to
// half its size, then add a second transaction. This leaves the newest snapshot damaged and the
// live file holding two transactions.
TEST_F(UndoWalk, ATruncatedNewestSnapshotIsRefusedAndTheLiveFileIsUntouched) {
  (void)ledger::add_transaction(*open.db, 1, "2026-01-05", -2000);
  const fs::path newest = ledger::pre_action_snapshot(*open.db, paths::backups_dir());
  // Halving the size truncates the snapshot; for example, a 32768-byte file becomes 16384 bytes,
  // which must then fail its integrity check when Undo tries to restore it.
  fs::resize_file(newest, fs::file_size(newest) / 2);
  (void)ledger::add_transaction(*open.db, 1, "2026-01-06", -300);
  // The live bytes are captured after both changes and before the loop, so any write made by the
  // failed restore would show.
  const std::string before = bytes_of(open.path);

  state.set(KEY_SCREEN, "SETTINGS");
  // Seeds the Settings note so the test can show that a refused restore leaves it as it was.
  state.set("backup_note", "Backed up as earlier.db");
  gui::Script script{act::press("ACT:UNDO"), act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(ui::BACKUP_NOTE), "Backed up as earlier.db") << "no restore is noted";
                     }),
                     act::press("QUIT")};
  popups.answer_yes();
  window_loop(open, state, default_dispatch());

  EXPECT_EQ(script.remaining(), 0u);
  // Popup 0 is the confirmation and popup 1 is the error.
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[1].kind, gui::PopupKind::Error);
  EXPECT_TRUE(popups.shown[1].message.starts_with(
      "Restore failed: refusing to restore a backup that failed its integrity check: "))
      << popups.shown[1].message;
  // The ledger handle must be set after the refused restore, both for the count below and for
  // shut_down in TearDown.
  ASSERT_TRUE(open.db) << "the ledger is open again";
  EXPECT_EQ(transactions(), 2);
  EXPECT_EQ(bytes_of(open.path), before) << "the live ledger byte for byte as it was";
}

}  // namespace
}  // namespace hb::shell
