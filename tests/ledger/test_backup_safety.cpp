// Restores, snapshots and opens that must never lose or damage a ledger:
// foreign and newer files, stale journals, symbolic links, clock changes,
// killed and failed writes, and file permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>

#include "ledger/backup.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "support/file_bytes.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using namespace hb::ledger;

namespace {

using hb::test::read_bytes;
using hb::test::write_bytes;

// Opens read-only, so counting never writes to a file the tests compare byte for byte. The fresh
// test ledger holds 7 accounts and one insert makes 8, which is how the tests tell states apart.
std::int64_t count_accounts(const fs::path& db_path) {
  Db db(db_path, SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT COUNT(*) FROM accounts").getInt64();
}

// Sorted so the result can be compared with a fixed list whatever order the directory yields its
// entries in.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Masking with perms::all keeps only the nine permission bits. An owner-only file then compares
// equal to OWNER_RW (0600) and an owner-only folder to owner_all (0700).
fs::perms mode_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

constexpr fs::perms OWNER_RW = fs::perms::owner_read | fs::perms::owner_write;

// Runs `body` in a child process and returns how it ended: the signal that
// killed it, or 0 for a normal exit.
int in_child(const std::function<void()>& body) {
  // The body runs in a forked copy of the process, so a hook it installs or a SIGKILL it raises
  // never reaches the test runner.
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      body();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A caught exception exits with 3 and success exits with 0. Both are reported as 0, so callers
  // can only tell a kill from a normal end.
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Kills the calling process when it reaches the named step.
void kill_at(std::string_view wanted) {
  // SIGKILL cannot be caught, so no destructor or cleanup runs after the step; that is how the
  // tests make the process die there. The captured view must outlive the hook, which holds for the
  // string literals passed in.
  detail::_set_stop_hook([wanted](std::string_view step) {
    if (step == wanted) ::raise(SIGKILL);
  });
}

// Clears the hook when the test ends, even after a failed ASSERT, so a hook set in this process
// cannot reach later tests.
struct StopHookReset {
  ~StopHookReset() { detail::_set_stop_hook(nullptr); }
};

// Local time of the UK, for the duration of the object.
class UkTime {
 public:
  // tzset makes the C library re-read TZ, so local-time conversions in the ledger code see London
  // time at once.
  UkTime() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "Europe/London", 1);
    ::tzset();
  }
  // Puts back the earlier TZ, or removes it if there was none, so later tests see the zone they
  // started with.
  ~UkTime() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was unset on entry.
  std::optional<std::string> saved_;
};

// timegm reads the fields as UTC whatever TZ says, so utc(0, 50) is 00:50 UTC even under UkTime.
// tm_mon counts from 0, so 9 is October.
hb::clock::TimePoint utc(int hour, int minute) {
  // 2026-10-25: British Summer Time ends at 01:00 UTC.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 9;
  t.tm_mday = 25;
  t.tm_hour = hour;
  t.tm_min = minute;
  return std::chrono::system_clock::from_time_t(::timegm(&t));
}

}  // namespace

// The three SQLite files made below are not ledgers. One has an unrelated table, one has only an
// accounts table, and one has no tables at all. Each must get the same "not a ledger" refusal.
TEST(RestoreSafety, RefusesWhatIsNoLedgerOfThisVersionAndLeavesTheLiveFileAlone) {
  hb::test::TempLedger ledger;
  const fs::path folder = ledger.dir / "backups";
  // The snapshot becomes a "newer" backup by recording a migration this build does not know.
  const fs::path newer = snapshot(*ledger, folder, "manual");
  {
    Db db(newer, SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO schema_migrations (version) VALUES ('9999_from_the_future.sql')");
  }
  // Closing the live connection leaves the whole ledger on disk before its bytes are taken as the
  // baseline.
  ledger.db.reset();
  const std::string live_bytes = read_bytes(ledger.path);

  const fs::path notes = ledger.dir / "notes.sqlite";
  const fs::path accounts_only = ledger.dir / "accounts.sqlite";
  const fs::path empty_db = ledger.dir / "empty.sqlite";
  {
    Db(notes, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE notes (x); INSERT INTO notes VALUES (1)");
    Db(accounts_only, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE accounts (id, name)");
    Db(empty_db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("PRAGMA user_version = 1");
  }
  const std::string foreign = "refusing to restore a file that is not a Hearthbook ledger: ";
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {notes, foreign + notes.string()},
      {accounts_only, foreign + accounts_only.string()},
      {empty_db, foreign + empty_db.string()},
      {newer, "refusing to restore a backup written by a newer version of Hearthbook: " + newer.string()},
  };
  // Any exception other than Error escapes the loop and fails the test. A restore that returns is
  // also a failure.
  for (const auto& c : cases) {
    try {
      restore(c.path, ledger.path);
      ADD_FAILURE() << "restored " << c.path;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // Checked after every case, so a refused restore that still touched the file is caught at that
    // case.
    EXPECT_EQ(read_bytes(ledger.path), live_bytes) << c.path;
  }
  // Nothing was snapshot for a restore that never happened.
  EXPECT_EQ(list_backups(folder).size(), 1u);
}

TEST(RestoreSafety, UndoTwiceRestoresTheSameStateAndAMistakenRestoreCanBePutRight) {
  hb::test::TempLedger ledger;
  const fs::path folder = ledger.dir / "backups";
  // Taken while the ledger holds its 7 accounts; the insert then makes 8.
  const fs::path before = pre_action_snapshot(*ledger, folder);
  ledger->exec("INSERT INTO accounts (name, kind, is_liability) VALUES ('Change', 'cash', 0)");
  ledger.db.reset();
  const std::string changed = read_bytes(ledger.path);

  // Each pass that restores also adds a pre-restore snapshot, yet newest_snapshot must return the
  // pre-action point both times. A second Undo therefore lands on the same state, not on the first
  // restore's copy.
  for (int undo = 0; undo < 2; ++undo) {
    const auto point = newest_snapshot(folder);
    ASSERT_EQ(point, before);
    restore(*point, ledger.path);
    EXPECT_EQ(count_accounts(ledger.path), 7) << undo;
  }
  // The first restore kept the changed ledger; restoring that one undoes the mistake.
  const auto entries = list_backups(folder);
  // Newest first: the second restore's copy (7 accounts), the first restore's copy (8), then the
  // pre-action snapshot.
  ASSERT_EQ(entries.size(), 3u);
  const BackupEntry& kept = entries[1];
  EXPECT_EQ(kept.label, "pre-restore");
  EXPECT_EQ(count_accounts(kept.path), 8);
  restore(kept.path, ledger.path);
  EXPECT_EQ(count_accounts(ledger.path), 8);
}

TEST(RestoreSafety, AStaleJournalOfTheOldLedgerNeverMeetsTheRestoredFile) {
  StopHookReset reset;
  hb::test::TempLedger ledger;
  // Roughly 400 KB of blobs, far more than two cache pages, so the later update must spill dirty
  // pages into the file before it can commit.
  ledger->exec("CREATE TABLE filler (x BLOB)");
  for (int i = 0; i < 200; ++i) ledger->exec("INSERT INTO filler VALUES (randomblob(2000))");
  const fs::path snap = snapshot(*ledger, ledger.dir / "backups", "manual");
  ledger.db.reset();

  // A change killed mid-commit: its pages spilled into the file, its journal left hot.
  const int change = in_child([&] {
    Db db(ledger.path, SQLite::OPEN_READWRITE);
    // With a two-page cache the update writes into the database file mid-transaction. The kill
    // then leaves a hot rollback journal holding the old pages.
    db.exec("PRAGMA cache_size = 2; BEGIN; UPDATE filler SET x = randomblob(2000)");
    ::raise(SIGKILL);
  });
  ASSERT_EQ(change, SIGKILL);
  const fs::path journal = ledger.path.string() + "-journal";
  ASSERT_TRUE(fs::exists(journal));
  ASSERT_GT(fs::file_size(journal), 0u);

  // Whichever step the kill hits, the ledger path must open as a sound database with 200 rows. The
  // snapshot and the rolled-back old ledger both hold 200, while old journal pages mixed into the
  // restored file are what the integrity check would catch.
  for (const char* step : {"restore-copied", "restore-side-files-removed", "restore-renamed"}) {
    const int killed = in_child([&] {
      kill_at(step);
      restore(snap, ledger.path);
    });
    EXPECT_EQ(killed, SIGKILL) << step;
    // Opening here also lets SQLite roll back any hot journal beside the file before the checks
    // run.
    Db db(ledger.path, SQLite::OPEN_READWRITE);
    EXPECT_EQ(integrity_check(db), "ok") << step;
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM filler").getInt64(), 200) << step;
  }
}

TEST(RestoreSafety, ThroughASymbolicLinkTheFileItPointsToIsReplaced) {
  hb::test::TempLedger ledger;
  const fs::path snap = snapshot(*ledger, ledger.dir / "backups", "manual");
  ledger->exec("INSERT INTO accounts (name, kind, is_liability) VALUES ('After', 'cash', 0)");
  ledger.db.reset();
  fs::create_directory(ledger.dir / "elsewhere");
  const fs::path link = ledger.dir / "elsewhere" / "hearthbook.db";
  // restore is given a link in another folder that points at the real ledger.
  fs::create_symlink(ledger.path, link);

  restore(snap, link);
  // The link survives and still points at the ledger, so restore replaced the target file rather
  // than the link.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), ledger.path);
  EXPECT_EQ(read_bytes(ledger.path), read_bytes(snap));
  // The replaced ledger went to the backups folder beside the path given.
  const auto kept = list_backups(ledger.dir / "elsewhere" / "backups");
  ASSERT_EQ(kept.size(), 1u);
  // 8 accounts: the ledger as it was with 'After' added, not the snapshot.
  EXPECT_EQ(count_accounts(kept[0].path), 8);
}

TEST(SnapshotOrder, TheOneTakenLastIsNewestAcrossTheAutumnClockChangeAndAClockSetBack) {
  // Snapshot names use local time, so London time is fixed whatever zone the machine uses.
  UkTime uk;
  hb::test::TempLedger ledger;
  const fs::path folder = ledger.dir / "backups";
  fs::path first;
  fs::path second;
  fs::path third;
  {
    hb::clock::Pinned at(utc(0, 50));  // 01:50 BST
    first = pre_action_snapshot(*ledger, folder);
  }
  {
    hb::clock::Pinned at(utc(1, 10));  // 01:10 GMT, twenty minutes later
    second = pre_action_snapshot(*ledger, folder);
  }
  {
    hb::clock::Pinned at(utc(0, 5));  // the clock set back by hand
    third = pre_action_snapshot(*ledger, folder);
  }
  // Local times make the names run 01:50, 01:10, 01:05, the reverse of the order taken. The third
  // also has the earliest UTC time, so neither name nor timestamp gives the right order.
  EXPECT_EQ(first.filename(), "hearthbook-20261025-015000-pre-action.db");
  EXPECT_EQ(second.filename(), "hearthbook-20261025-011000-pre-action.db");
  EXPECT_EQ(third.filename(), "hearthbook-20261025-010500-pre-action.db");

  // List, undo and prune agree on the order the snapshots were taken in.
  const auto entries = list_backups(folder);
  // Newest first, in the order the snapshots were taken.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, third);
  EXPECT_EQ(entries[1].path, second);
  EXPECT_EQ(entries[2].path, first);
  EXPECT_EQ(newest_snapshot(folder), third);
  // Keeping two removes only the first-taken snapshot, even though its name sorts last.
  EXPECT_EQ(prune(folder, 2), 1);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
}

TEST(SnapshotWrite, AKilledOrFailedSnapshotLeavesNothingThatLists) {
  StopHookReset reset;
  hb::test::TempLedger ledger;
  // A fixed date, so has_backup_today and the hand-made names below refer to the same day.
  hb::clock::Pinned pinned("2026-09-12");
  const fs::path folder = backup_dir(ledger.dir.path());

  // One kill comes while copying and one after the copy is verified but before it is named.
  // Neither may leave a listed backup or count as today's.
  for (const char* step : {"snapshot-copy", "snapshot-verified"}) {
    const int killed = in_child([&] {
      kill_at(step);
      (void)auto_backup(*ledger, folder);
    });
    EXPECT_EQ(killed, SIGKILL) << step;
    EXPECT_TRUE(list_backups(folder).empty()) << step;
    EXPECT_FALSE(has_backup_today(folder)) << step;
    // The leftovers went when the folder was listed.
    EXPECT_TRUE(folder_names(folder).empty()) << step;
  }

  // A snapshot that fails in this process is cleaned away at once.
  detail::_set_stop_hook([](std::string_view step) {
    if (step == "snapshot-verified") throw std::runtime_error("no space left on device");
  });
  EXPECT_THROW((void)pre_action_snapshot(*ledger, folder), std::runtime_error);
  EXPECT_TRUE(folder_names(folder).empty());
  // The try_ form reports the same failure as a returned reason instead of throwing.
  const auto reason = try_pre_action_snapshot(*ledger, folder);
  EXPECT_EQ(reason, "no space left on device");
  EXPECT_EQ(
      snapshot_failure_note(*reason),
      "No snapshot could be taken before this change: no space left on device; Undo will go back further");
  // Cleared here so the hook does not fail the snapshot taken further down.
  detail::_set_stop_hook(nullptr);

  // Files older versions left half-written under a snapshot's name.
  write_bytes(folder / "hearthbook-20260912-080000-pre-action.db", "");
  write_bytes(folder / "hearthbook-20260912-090000-pre-action.db", "SQLite format 3");
  write_bytes(folder / "hearthbook-20260912-090000-pre-action.db-journal", "partial");
  write_bytes(folder / "notes.txt", "mine");
  EXPECT_TRUE(list_backups(folder).empty());
  EXPECT_FALSE(has_backup_today(folder));
  EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"notes.txt"}));

  // Killed once named, the snapshot is whole and is the undo point.
  const int named = in_child([&] {
    // Past the "snapshot-named" step the file is complete. It lists, passes _verify, and is the
    // only file left besides notes.txt.
    kill_at("snapshot-named");
    (void)pre_action_snapshot(*ledger, folder);
  });
  EXPECT_EQ(named, SIGKILL);
  const auto entries = list_backups(folder);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(detail::_verify(entries[0].path));
  EXPECT_EQ(folder_names(folder), (std::vector<std::string>{entries[0].name, "notes.txt"}));
}

TEST(RestoreWrite, AWriteFailingPartWayLeavesTheLiveLedgerByteForByte) {
  hb::test::TempLedger ledger;
  const fs::path snap = snapshot(*ledger, ledger.dir / "backups", "manual");
  ledger->exec("INSERT INTO accounts (name, kind, is_liability) VALUES ('After', 'cash', 0)");
  ledger.db.reset();
  const std::string live_bytes = read_bytes(ledger.path);
  // restore must throw under every budget, starting from none at all. The budget is cleared right
  // after, so the byte checks and later tests run without a limit.
  for (const std::size_t budget : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{65537}}) {
    detail::_set_write_budget(budget);
    EXPECT_THROW(restore(snap, ledger.path), fs::filesystem_error) << budget;
    detail::_set_write_budget(std::nullopt);
    EXPECT_EQ(read_bytes(ledger.path), live_bytes) << budget;
    // Only the backups folder and the ledger remain, so no partial copy is left beside it after
    // any failure.
    EXPECT_EQ(folder_names(ledger.dir.path()), (std::vector<std::string>{"backups", "hearthbook.db"}));
  }
}

TEST(RestoreWrite, StaleCopiesOfAKilledRestoreGoWhenTheLedgerIsNextOpened) {
  StopHookReset reset;
  hb::test::TempLedger ledger;
  const fs::path snap = snapshot(*ledger, ledger.dir / "backups", "manual");
  ledger.db.reset();
  const int killed = in_child([&] {
    kill_at("restore-copied");
    restore(snap, ledger.path);
  });
  ASSERT_EQ(killed, SIGKILL);
  // The kill came after the copy was written but before it replaced the ledger, so the copy still
  // sits beside it.
  ASSERT_EQ(folder_names(ledger.dir.path()).size(), 3u);  // backups, the ledger, the copy
  // A file of the user's own shows that the clean-up on open removes only what restore left.
  write_bytes(ledger.dir / "notes.txt", "mine");

  (void)open_ledger(ledger.path);
  // The copy is gone; the user's own file stays, and so does the record of the check just passed.
  EXPECT_EQ(folder_names(ledger.dir.path()),
            (std::vector<std::string>{"backups", "hearthbook.db", "hearthbook.db.verified", "notes.txt"}));
}

TEST(OpenSafety, ALedgerFromANewerVersionOrAnotherProgramIsRefusedUnchanged) {
  hb::test::TempDir dir;
  const fs::path newer = dir / "newer.db";
  {
    auto db = connect(newer);
    // A real ledger with every known migration applied, plus one unknown migration, so it looks
    // written by a later version.
    migrate(*db, hb::test::source_migrations());
    db->exec("INSERT INTO schema_migrations (version) VALUES ('9999_from_the_future.sql')");
  }
  const fs::path foreign = dir / "foreign.db";
  Db(foreign, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE notes (x)");
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {newer, newer.string() + " was written by a newer version of Hearthbook; open it with that version "
                               "(nothing was changed)"},
      {foreign, foreign.string() + " is not a Hearthbook ledger; choose a ledger file (nothing was changed)"},
  };
  for (const auto& c : cases) {
    // Bytes are taken before the open, so the check below shows a refused open changed nothing,
    // not even by migrating.
    const std::string bytes = read_bytes(c.path);
    try {
      (void)open_ledger(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(read_bytes(c.path), bytes);
  }
}

TEST(Privacy, FoldersLedgerSnapshotsAndRestoredFilesAreTheOwnersAlone) {
  hb::test::TempHome home;
  // A 022 umask would by default give folders 0755 and files 0644, so the owner-only modes
  // expected below must be set by the ledger code itself. The old mask is put back before the
  // checks.
  const mode_t saved = ::umask(022);
  const fs::path data = hb::paths::data_dir();
  auto opened = open_ledger();
  const fs::path snap = snapshot(*opened.db, hb::paths::backups_dir(), "manual");
  opened.db.reset();
  restore(snap, opened.path);
  ::umask(saved);

  EXPECT_EQ(mode_of(data), fs::perms::owner_all);
  EXPECT_EQ(mode_of(hb::paths::backups_dir()), fs::perms::owner_all);
  EXPECT_EQ(mode_of(opened.path), OWNER_RW);
  for (const auto& entry : list_backups(hb::paths::backups_dir())) EXPECT_EQ(mode_of(entry.path), OWNER_RW);
  // Two: the manual snapshot and the copy restore kept of the ledger it replaced.
  EXPECT_EQ(list_backups(hb::paths::backups_dir()).size(), 2u);
}
