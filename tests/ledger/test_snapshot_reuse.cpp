// The undo point before a change without a copy on the change's path: the
// newest snapshot reused while the ledger is exactly as it copied, and the
// standby copy made in the background after a change.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "ledger/backup.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using namespace hb::ledger;

namespace {

std::int64_t accounts_in(Db& db) { return db.execAndGet("SELECT COUNT(*) FROM accounts").getInt64(); }

std::int64_t accounts_in(const fs::path& file) {
  Db db(file, SQLite::OPEN_READONLY);
  return accounts_in(db);
}

void add_account(Db& db, const std::string& name) {
  SQLite::Statement insert(db, "INSERT INTO accounts (name, kind, is_liability) VALUES (?, 'cash', 0)");
  insert.bind(1, name);
  insert.exec();
}

// Counts the copies taken on the calling thread (the standby's are not).
struct CopyCounter {
  int copies = 0;
  CopyCounter() {
    detail::_set_stop_hook([this](std::string_view step) { copies += step == "snapshot-copy"; });
  }
  ~CopyCounter() { detail::_set_stop_hook(nullptr); }
};

// Everything in the folder that is not a snapshot or the undo point's record:
// what a standby would leave behind.
std::vector<std::string> stray_files(const fs::path& folder) {
  std::vector<std::string> stray;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (!detail::_parse_name(name) && name != ".hearthbook-undo-point") stray.push_back(name);
  }
  return stray;
}

struct Fixture {
  hb::test::TempLedger ledger;
  fs::path folder = ledger.dir / "backups";
  // The undo point must hold the ledger exactly as it is now.
  void expect_undo_point_is_live() {
    const auto point = newest_snapshot(folder);
    ASSERT_TRUE(point);
    EXPECT_EQ(accounts_in(*point), accounts_in(*ledger));
  }
};

TEST(SnapshotReuse, TheUndoPointIsReusedUntilTheLedgerChangesHoweverItChanges) {
  const struct {
    const char* name;
    std::function<void(Fixture&)> between;
    bool new_copy;
  } cases[] = {
      {"nothing changed", [](Fixture&) {}, false},
      {"a read", [](Fixture& f) { (void)accounts_in(*f.ledger); }, false},
      {"a change on the same connection", [](Fixture& f) { add_account(*f.ledger, "Jar"); }, true},
      {"a change by another connection",
       [](Fixture& f) {
         auto other = connect(f.ledger.path, false);
         add_account(*other, "Jar");
       },
       true},
      {"a change rolled back",
       [](Fixture& f) {
         f.ledger->exec("BEGIN");
         add_account(*f.ledger, "Jar");
         f.ledger->exec("ROLLBACK");
       },
       false},
      {"the undo point deleted", [](Fixture& f) { fs::remove(*newest_snapshot(f.folder)); }, true},
      {"a change, then a snapshot taken by hand",
       [](Fixture& f) {
         auto other = connect(f.ledger.path, false);
         add_account(*other, "Jar");
         (void)snapshot(*other, f.folder, "manual");
       },
       false},
      // A commit in write-ahead-log mode leaves the main file as it was.
      {"a change in write-ahead-log mode",
       [](Fixture& f) {
         f.ledger->exec("PRAGMA journal_mode = WAL");
         ASSERT_EQ(try_pre_action_snapshot(*f.ledger, f.folder), std::nullopt);
         add_account(*f.ledger, "Jar");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ASSERT_EQ(try_pre_action_snapshot(*f.ledger, f.folder), std::nullopt);
    c.between(f);
    const auto before = list_backups(f.folder).size();
    ASSERT_EQ(try_pre_action_snapshot(*f.ledger, f.folder), std::nullopt);
    EXPECT_EQ(list_backups(f.folder).size(), before + (c.new_copy ? 1 : 0));
    f.expect_undo_point_is_live();
  }
}

TEST(SnapshotReuse, UndoAfterTwoQuickChangesGivesTheStateBeforeTheSecond) {
  Fixture f;
  SnapshotKeeper keeper(f.folder);
  for (const char* name : {"First", "Second"}) {
    // No waiting for the standby of the change before: the next action may start while it is made.
    ASSERT_EQ(keeper.pre_action(*f.ledger), std::nullopt);
    add_account(*f.ledger, name);
    keeper.prepare(*f.ledger);
  }
  const auto after_second = accounts_in(*f.ledger);
  const auto point = newest_snapshot(f.folder);
  ASSERT_TRUE(point);
  EXPECT_EQ(accounts_in(*point), after_second - 1);
  keeper.cancel();
  f.ledger.db.reset();
  restore(*point, f.ledger.path);
  EXPECT_EQ(accounts_in(f.ledger.path), after_second - 1);
}

TEST(SnapshotStandby, ARunningStandbyIsWaitedForAndBecomesTheUndoPointWithoutASecondCopy) {
  Fixture f;
  SnapshotKeeper keeper(f.folder);
  std::atomic<bool> copied{false};
  keeper._set_standby_hook([&](std::string_view step) {
    if (step != "snapshot-copied") return;
    copied = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  });
  ASSERT_EQ(keeper.pre_action(*f.ledger), std::nullopt);
  add_account(*f.ledger, "Jar");
  keeper.prepare(*f.ledger);
  while (!copied) std::this_thread::yield();
  ASSERT_TRUE(keeper.standby_running());
  // The standby is not an undo point until a change claims it.
  EXPECT_EQ(accounts_in(*newest_snapshot(f.folder)), accounts_in(*f.ledger) - 1);

  CopyCounter counter;
  const auto before = list_backups(f.folder).size();
  ASSERT_EQ(keeper.pre_action(*f.ledger), std::nullopt);
  EXPECT_EQ(counter.copies, 0);
  EXPECT_EQ(list_backups(f.folder).size(), before + 1);
  EXPECT_EQ(list_backups(f.folder).front().label, "pre-action");
  f.expect_undo_point_is_live();
  EXPECT_TRUE(stray_files(f.folder).empty());
}

TEST(SnapshotStandby, AFailedOrOutdatedStandbyGivesWayToACopyOfTheLedgerAsItIs) {
  const struct {
    const char* name;
    bool fail;      // the standby's copy fails
    bool outdated;  // another program changes the ledger once it is made
  } cases[] = {{"failed", true, false}, {"outdated", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    SnapshotKeeper keeper(f.folder);
    if (c.fail) {
      keeper._set_standby_hook([](std::string_view step) {
        if (step == "snapshot-copied") throw std::runtime_error("disk full");
      });
    }
    ASSERT_EQ(keeper.pre_action(*f.ledger), std::nullopt);
    add_account(*f.ledger, "Jar");
    keeper.prepare(*f.ledger);
    keeper.wait();
    EXPECT_EQ(keeper.standby_ready(), !c.fail);
    if (c.outdated) add_account(*connect(f.ledger.path, false), "Tin");

    CopyCounter counter;
    ASSERT_EQ(keeper.pre_action(*f.ledger), std::nullopt);
    EXPECT_EQ(counter.copies, 1);
    f.expect_undo_point_is_live();
    EXPECT_TRUE(stray_files(f.folder).empty());
  }
}

TEST(SnapshotStandby, NoneIsMadeWhileTheUndoPointIsTheLedgerAsItIs) {
  Fixture f;
  SnapshotKeeper keeper(f.folder);
  ASSERT_EQ(keeper.pre_action(*f.ledger), std::nullopt);
  keeper.prepare(*f.ledger);
  EXPECT_FALSE(keeper.standby_running() || keeper.standby_ready());
  // A change made by another program while nothing was running is caught up with.
  add_account(*connect(f.ledger.path, false), "Jar");
  keeper.prepare(*f.ledger);
  keeper.wait();
  EXPECT_TRUE(keeper.standby_ready());
}

TEST(SnapshotStandby, TheKeeperGoingStopsAStandbyPartWayAndLeavesNothing) {
  Fixture f;
  std::atomic<bool> copied{false}, verified{false};
  {
    SnapshotKeeper keeper(f.folder);
    keeper._set_standby_hook([&](std::string_view step) {
      if (step == "snapshot-copy") {
        copied = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      verified = verified || step == "snapshot-copied";
    });
    add_account(*f.ledger, "Jar");
    keeper.prepare(*f.ledger);
    while (!copied) std::this_thread::yield();
  }
  EXPECT_FALSE(verified) << "stopped before its copy was made";
  EXPECT_TRUE(list_backups(f.folder).empty());
  EXPECT_TRUE(stray_files(f.folder).empty());
}

TEST(SnapshotStandby, TakeNamesAMatchingStandbyAndCopiesOtherwise) {
  Fixture f;
  SnapshotKeeper keeper(f.folder);
  add_account(*f.ledger, "Jar");
  keeper.prepare(*f.ledger);
  keeper.wait();
  CopyCounter counter;
  const fs::path first = keeper.take(*f.ledger, "auto");
  EXPECT_EQ(counter.copies, 0);
  const fs::path second = keeper.take(*f.ledger, "manual");
  EXPECT_EQ(counter.copies, 1);
  EXPECT_NE(first, second);
  // An "auto" snapshot of a ledger its undo point already copies is that snapshot.
  EXPECT_EQ(keeper.take(*f.ledger, "auto"), second);
  EXPECT_EQ(counter.copies, 1);
  EXPECT_EQ(accounts_in(first), accounts_in(*f.ledger));
  EXPECT_THROW((void)keeper.take(*f.ledger, "no/such"), std::invalid_argument);
}

}  // namespace
