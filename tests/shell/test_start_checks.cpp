// Start-up's owed work in the background: the window comes first, a change
// waits for the work, a failed check stops every change, and quitting copies
// the ledger only when it changed.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "shell/loop.h"
#include "shell/start_checks.h"
#include "shell/startup.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"

namespace hb::shell {
namespace {

namespace act = gui::act;
namespace fs = std::filesystem;

// Holds the background work at its first step until released (once).
struct Gate {
  // The promise is fulfilled at most once, and every hook call waits on its shared future.
  std::promise<void> open;
  // A shared_future lets each copy of the hook lambda hold its own handle and wait on it.
  std::shared_future<void> opened = open.get_future().share();
  // Guards set_value, which throws std::future_error on a second call. The tests release both
  // inside the script and again after the loop.
  bool released = false;
  void release() {
    if (released) return;
    released = true;
    open.set_value();
  }
  // The hook ignores the step name and blocks its caller until release. Installed as the
  // background work's hook, it holds that work at its first step.
  std::function<void(std::string_view)> hook() {
    return [f = opened](std::string_view) { f.wait(); };
  }
};

// Breaks the root page of an index the screens never read through; the file
// still opens and every screen still shows.
void damage_an_index(const fs::path& path) {
  // Page number and page size are read through a read-only connection that closes at the end of
  // the block, before the raw write.
  std::int64_t page = 0, page_size = 0;
  {
    ledger::Db db(path, SQLite::OPEN_READONLY);
    // rootpage counts from 1, so page n starts at byte (n-1) × page_size; for example, root page 5
    // with 4096-byte pages starts at offset 16384.
    page =
        db.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'idx_import_rules_payee'").getInt64();
    page_size = db.execAndGet("PRAGMA page_size").getInt64();
  }
  // A damaging write comes long after the last change; file times tick in steps.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Opened for both reading and writing, so the existing file is patched in place and not
  // truncated.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((page - 1) * page_size);
  // Eight bytes overwrite the start of the index's root page, where SQLite keeps the b-tree page
  // header.
  const char junk[8] = {'\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f'};
  file.write(junk, sizeof junk);
}

// The table name is pasted into the SQL text; the callers pass only fixed names.
std::int64_t count(ledger::Db& db, const char* table) {
  return db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
}

// A handler for a changing button of the Home pane.
Dispatch adding(int& calls) {
  // The dispatch has one handler. calls is captured by reference, so the caller's int must outlive
  // the returned Dispatch.
  Dispatch dispatch;
  dispatch.add("ACT:OPENING", [&calls](ActionContext& c) -> std::optional<Outcome> {
    // calls is counted before the insert, so the accounts are named "Jar 1", "Jar 2" and so on.
    ++calls;
    (void)ledger::create_account(c.db, "Jar " + std::to_string(calls));
    return Outcome::nav("HOME");
  });
  return dispatch;
}

// The ledger is opened once with a full check so it is recorded as sound, then damaged, then
// reopened with no check. The background check must then be owed, be held by the gate until the
// window is up, fail, and block the change.
TEST(StartChecks, ADamagedLedgerOpensAtOnceAndIsThenRefusedEveryChange) {
  test::TempHome home;
  const fs::path path = paths::ledger_path();
  { (void)ledger::open_ledger(path); }  // checked in full and recorded as sound
  damage_an_index(path);

  // OpenCheck::none keeps the open itself from checking, so only the background work can find the
  // damage.
  ledger::OpenLedger open = ledger::open_ledger(path, ledger::OpenCheck::none);
  StartChecks checks(path, paths::backups_dir());
  const ScopedStartChecks installed(checks);
  const auto owed = StartChecks::owed(*open.db, paths::backups_dir());
  ASSERT_TRUE(owed.full_check) << "damaged since it was recorded";
  checks.owe(owed);
  Gate gate;
  // The hook is installed after owe and before the window loop, so the work waits at its first
  // step.
  checks._set_hook(gate.hook());
  // Account count taken before any change, to show that the refused change added nothing.
  const auto accounts = count(*open.db, "accounts");

  int calls = 0;
  test::PopupRecorder popups;
  UiState state;
  // The first step sees the check running behind CHECKING_NOTE, then releases it and waits for its
  // end. The pressed change must then be refused, with the status line pointing to restoring a
  // snapshot.
  gui::Script script{act::inspect([&](gui::Window& window) {
                       // The window is up while the check has not even begun.
                       EXPECT_TRUE(checks.running());
                       EXPECT_EQ(window.text("STATUS"), CHECKING_NOTE);
                       gate.release();
                       checks.wait();
                     }),
                     act::press("ACT:OPENING"), act::inspect([&](gui::Window& window) {
                       EXPECT_NE(window.text("STATUS").find("Restore a snapshot"), std::string::npos);
                     }),
                     act::press("QUIT")};
  window_loop(open, state, adding(calls));
  // Does nothing if the script already released. If the loop ended early, it frees the background
  // work from waiting.
  gate.release();
  EXPECT_EQ(script.remaining(), 0u);

  ASSERT_TRUE(checks.failure());
  EXPECT_NE(checks.failure()->find("failed its integrity check"), std::string::npos) << *checks.failure();
  EXPECT_EQ(calls, 0) << "the change never ran";
  // The only popup is the check-failure message, built from the same failure text.
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].message, check_failed_message(*checks.failure()));
  EXPECT_EQ(count(*open.db, "accounts"), accounts);
  EXPECT_TRUE(ledger::list_backups(paths::backups_dir()).empty())
      << "no copy of a damaged ledger is taken as the day's snapshot or an undo point";
  // The damaged file must not be recorded as checked.
  EXPECT_FALSE(ledger::still_verified(*open.db));
  // Closes the connection here, before the later-declared locals such as checks are destroyed.
  open.db.reset();
}

TEST(StartChecks, AChangePressedBeforeTheWorkEndsWaitsForIt) {
  test::TempHome home;
  const fs::path path = paths::ledger_path();
  { (void)ledger::open_ledger(path); }
  // The marker file is the ledger path with ".verified" appended. Removing it makes both the full
  // check and the day's snapshot owed.
  fs::remove(fs::path(path).concat(".verified"));  // as a file never checked here

  ledger::OpenLedger open = ledger::open_ledger(path, ledger::OpenCheck::none);
  StartChecks checks(path, paths::backups_dir());
  const ScopedStartChecks installed(checks);
  const auto owed = StartChecks::owed(*open.db, paths::backups_dir());
  ASSERT_TRUE(owed.full_check && owed.daily_snapshot);
  checks.owe(owed);
  Gate gate;
  checks._set_hook(gate.hook());

  // Released only from inside the window system's own waiting, so the work is
  // still held when the button is pressed.
  std::string note_while_waiting;
  // Recorded inside the handler: whether the background work had ended when the change ran,
  // whether the file counted as checked, and which snapshot labels existed.
  bool ran_after_work = false;
  bool verified_before_change = false;
  std::vector<std::string> labels_seen;
  Dispatch dispatch;
  dispatch.add("ACT:OPENING", [&](ActionContext& c) -> std::optional<Outcome> {
    ran_after_work = !checks.running();
    verified_before_change = ledger::still_verified(c.db);
    for (const auto& entry : ledger::list_backups(paths::backups_dir())) labels_seen.push_back(entry.label);
    (void)ledger::create_account(c.db, "Jar");
    return Outcome::nav("HOME");
  });
  UiState state;
  gui::Script script{act::inspect([&](gui::Window& window) {
                       // The status text is read and the gate released from a zero-delay timer,
                       // which fires from the event loop after this step returns. The text read is
                       // therefore the note shown while the press waits.
                       QTimer::singleShot(0, [&] {
                         note_while_waiting = window.text("STATUS");
                         gate.release();
                       });
                     }),
                     act::press("ACT:OPENING"), act::press("QUIT")};
  window_loop(open, state, dispatch);
  // Does nothing if the timer already released; otherwise it frees a still-held background thread.
  gate.release();
  EXPECT_EQ(script.remaining(), 0u);

  EXPECT_EQ(note_while_waiting, CHECKING_WAIT_NOTE);
  EXPECT_TRUE(ran_after_work);
  EXPECT_EQ(labels_seen, (std::vector<std::string>{"auto"}))
      << "the day's snapshot came first and is the change's undo point";
  EXPECT_EQ(ledger::list_backups(paths::backups_dir()).size(), 1u) << "and no second copy was made";
  EXPECT_FALSE(checks.failure());
  EXPECT_TRUE(verified_before_change) << "the sound file was recorded as checked";
  open.db.reset();
}

// Each case opens a ledger, marks it opened, applies its change, shuts down, and counts snapshots:
// 0 when nothing changed, 1 otherwise.
TEST(StartChecks, QuittingCopiesTheLedgerOnlyWhenItChanged) {
  const struct {
    const char* what;
    std::function<void(ledger::Db& own, const fs::path& path)> change;
    std::size_t snapshots;
  } cases[] = {
      {"nothing changed", [](ledger::Db&, const fs::path&) {}, 0},
      {"a change of its own",
       [](ledger::Db& own, const fs::path&) { (void)ledger::create_account(own, "Jar"); }, 1},
      {"another program's change",
       [](ledger::Db&, const fs::path& path) {
         // A second, separate connection writes to the same file, so the change does not come
         // through open.db.
         auto other = ledger::connect(path, false);
         (void)ledger::create_account(*other, "Jar");
       },
       1},
  };
  for (const auto& c : cases) {
    // A fresh home for each case, so snapshots left by one case are not counted in the next.
    test::TempHome home;
    ledger::OpenLedger open = ledger::open_ledger(paths::ledger_path());
    // The opening point is marked before the case's change, so the change comes after it.
    mark_opened(*open.db);
    c.change(*open.db, open.path);
    shut_down(open);
    EXPECT_EQ(ledger::list_backups(paths::backups_dir()).size(), c.snapshots) << c.what;
  }
}

}  // namespace
}  // namespace hb::shell
