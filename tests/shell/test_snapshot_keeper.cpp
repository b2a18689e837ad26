// With the program's snapshot keeper installed, a change finds its undo point
// made while the window was up, and leaving the program names the standby of
// the last change as the on-exit snapshot.
#include <gtest/gtest.h>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"

namespace hb::shell {
namespace {

namespace act = gui::act;

std::int64_t accounts_in(const std::filesystem::path& file) {
  ledger::Db db(file, SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT COUNT(*) FROM accounts").getInt64();
}

TEST(SnapshotKeeperInTheLoop, ChangesReuseTheStandbyAndExitNamesIt) {
  test::TempHome home;
  ledger::OpenLedger open = ledger::open_ledger(paths::ledger_path());
  ledger::SnapshotKeeper keeper(paths::backups_dir());
  const ScopedSnapshotKeeper installed(keeper);
  // Copies made on the window's thread: none, as the first window up readies
  // the first undo point too.
  int copies = 0;
  ledger::detail::_set_stop_hook([&](std::string_view step) { copies += step == "snapshot-copy"; });

  // Any changing button of the Home pane will do for the handler.
  Dispatch dispatch;
  int added = 0;
  dispatch.add("ACT:OPENING", [&](ActionContext& c) -> std::optional<Outcome> {
    (void)ledger::create_account(c.db, "Jar " + std::to_string(++added));
    return Outcome::nav("HOME");
  });
  const auto live_accounts = [&] { return open.db->execAndGet("SELECT COUNT(*) FROM accounts").getInt64(); };
  UiState state;
  gui::Script script{act::press("ACT:OPENING"), act::inspect([&](gui::Window&) {
                       // Rebuilt after the first change: its standby is under way.
                       keeper.wait();
                       EXPECT_TRUE(keeper.standby_ready());
                     }),
                     act::press("ACT:OPENING"), act::inspect([&](gui::Window&) {
                       EXPECT_EQ(copies, 0) << "the undo points are the standbys";
                       const auto point = ledger::newest_snapshot(paths::backups_dir());
                       ASSERT_TRUE(point);
                       EXPECT_EQ(accounts_in(*point), live_accounts() - 1);
                     }),
                     act::press("QUIT")};
  window_loop(open, state, dispatch);
  EXPECT_EQ(script.remaining(), 0u);

  const auto live = live_accounts();
  shut_down(open);
  ledger::detail::_set_stop_hook(nullptr);
  EXPECT_EQ(copies, 0) << "the on-exit snapshot is the standby of the last change";
  const auto entries = ledger::list_backups(paths::backups_dir());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].label, "auto");
  EXPECT_EQ(accounts_in(entries[0].path), live);
  EXPECT_FALSE(keeper.standby_running() || keeper.standby_ready());
}

TEST(SnapshotKeeperInTheLoop, BackUpNowNamesTheStandbyInsteadOfCopying) {
  test::TempHome home;
  ledger::OpenLedger open = ledger::open_ledger(paths::ledger_path());
  ledger::SnapshotKeeper keeper(paths::backups_dir());
  const ScopedSnapshotKeeper installed(keeper);
  keeper.prepare(*open.db);
  keeper.wait();
  ASSERT_TRUE(keeper.standby_ready());
  int copies = 0;
  ledger::detail::_set_stop_hook([&](std::string_view step) { copies += step == "snapshot-copy"; });
  UiState state;
  gui::Window window({{gui::Button("OK", "-OK-")}}, {.show = false});
  EXPECT_EQ(handle_action("ACT:BACKUP_NOW", {}, *open.db, window, state), Outcome::nav("SETTINGS"));
  ledger::detail::_set_stop_hook(nullptr);
  EXPECT_EQ(copies, 0);
  const auto entries = ledger::list_backups(paths::backups_dir());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].label, "manual");
  EXPECT_EQ(ledger::newest_snapshot(paths::backups_dir()), entries[0].path) << "and it is the undo point";
}

}  // namespace
}  // namespace hb::shell
