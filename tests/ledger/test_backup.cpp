/*
 * Tests snapshot backups of the ledger file: parsing snapshot file names into stamp, label and
 * sequence, writing snapshots with same-second sequence numbers, listing them newest first, the
 * daily automatic backup, pruning to a retention count, and restore with its integrity check.
 * Tests that need a live ledger use TempLedger with clock::Pinned, so new names carry a fixed
 * stamp. Listing and pruning tests write placeholder files into a TempDir and set their
 * modification times, because list order depends first on write time. Restore tests close the live
 * connection with ledger.db.reset() before the file is replaced.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "ledger/backup.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "support/file_bytes.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using namespace hb::ledger;

namespace {

using hb::test::read_bytes;
using hb::test::write_bytes;

// Reduces listed entries to file names so a whole listing order can be compared at once.
std::vector<std::string> names(const std::vector<BackupEntry>& entries) {
  std::vector<std::string> result;
  for (const auto& e : entries) result.push_back(e.name);
  return result;
}

// Opens read-only so that counting rows cannot change the file being checked.
std::int64_t count_accounts(const fs::path& db_path) {
  Db db(db_path, SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT COUNT(*) FROM accounts").getInt64();
}

}  // namespace

// Accepted names have the prefix, an eight-digit and a six-digit stamp, a label, an optional -N
// sequence and a lowercase ".db". Trailing hyphen-digits become seq, so "a--7" gives label "a-"
// and 7, and seq 0 means none. The stamp is not checked as a real time (1399-250000 passes). A
// missing or digit-only label, digits joined to the label, an underscore, a different extension or
// prefix case, or a wrong stamp split are all rejected.
TEST(BackupNames, RecognisesOnlyTheSnapshotPattern) {
  const struct {
    const char* name;
    bool recognised;
    const char* stamp;
    const char* label;
    int seq;
  } cases[] = {
      {"hearthbook-20260911-120000-auto.db", true, "20260911-120000", "auto", 0},
      {"hearthbook-20260912-090000-pre-action.db", true, "20260912-090000", "pre-action", 0},
      {"hearthbook-20260912-090000-pre-action-1.db", true, "20260912-090000", "pre-action", 1},
      {"hearthbook-20260912-090000-manual-12.db", true, "20260912-090000", "manual", 12},
      // Trailing hyphen-and-digits are always the sequence, never the label.
      {"hearthbook-20260912-090000-a--7.db", true, "20260912-090000", "a-", 7},
      {"hearthbook-20260912-090000-auto-.db", true, "20260912-090000", "auto-", 0},
      {"hearthbook-20261399-250000-auto.db", true, "20261399-250000", "auto", 0},
      {"hearthbook-2026-auto.db", false, "", "", 0},
      {"hearthbook-20260912-090000-.db", false, "", "", 0},
      {"hearthbook-20260912-090000-12.db", false, "", "", 0},
      {"hearthbook-20260912-090000-auto1.db", false, "", "", 0},
      {"hearthbook-20260912-090000-au_to.db", false, "", "", 0},
      {"hearthbook-20260912-090000-auto.DB", false, "", "", 0},
      {"hearthbook-20260912-090000-auto.db.bak", false, "", "", 0},
      {"hearthbook-2026091-1090000-auto.db", false, "", "", 0},
      {"Hearthbook-20260912-090000-auto.db", false, "", "", 0},
      {"notes.txt", false, "", "", 0},
  };
  for (const auto& c : cases) {
    const auto parsed = detail::_parse_name(c.name);
    ASSERT_EQ(parsed.has_value(), c.recognised) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->stamp, c.stamp) << c.name;
    EXPECT_EQ(parsed->label, c.label) << c.name;
    EXPECT_EQ(parsed->seq, c.seq) << c.name;
  }
}

// Three pre-action snapshots in the same pinned second get no suffix, then -1 and -2; the "auto"
// label starts its own numbering, so it gets no suffix.
TEST(BackupSnapshot, SameSecondSnapshotsGetSequenceNumbersAndListNewestFirst) {
  hb::test::TempLedger ledger;
  hb::clock::Pinned pinned("2026-09-12");
  const fs::path folder = ledger.dir / "backups";  // created on demand

  const fs::path first = pre_action_snapshot(*ledger, folder);
  const fs::path second = pre_action_snapshot(*ledger, folder);
  const fs::path third = pre_action_snapshot(*ledger, folder);
  const fs::path automatic = snapshot(*ledger, folder);
  EXPECT_EQ(first.filename(), "hearthbook-20260912-120000-pre-action.db");
  EXPECT_EQ(second.filename(), "hearthbook-20260912-120000-pre-action-1.db");
  EXPECT_EQ(third.filename(), "hearthbook-20260912-120000-pre-action-2.db");
  EXPECT_EQ(automatic.filename(), "hearthbook-20260912-120000-auto.db");

  // The one written last comes first, whatever the names say.
  const auto entries = list_backups(folder);
  // The list is ordered by write time, so the auto snapshot written last comes first even though
  // its name would not sort first.
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{
                "hearthbook-20260912-120000-auto.db", "hearthbook-20260912-120000-pre-action-2.db",
                "hearthbook-20260912-120000-pre-action-1.db", "hearthbook-20260912-120000-pre-action.db"}));
  EXPECT_EQ(entries[1].path, third);
  EXPECT_EQ(entries[1].seq, 2);
  EXPECT_EQ(entries[1].size, fs::file_size(third));
  EXPECT_EQ(entries[1].when, (LocalDateTime{{2026, 9, 12}, 12, 0, 0}));
  // newest_snapshot returns the last written file whatever its label.
  EXPECT_EQ(newest_snapshot(folder), automatic);

  // Each snapshot is a whole, sound copy of the ledger.
  EXPECT_TRUE(detail::_verify(automatic));
  EXPECT_EQ(count_accounts(automatic), 7);
}

TEST(BackupSnapshot, CallerStampAndBadLabels) {
  hb::test::TempLedger ledger;
  const fs::path folder = ledger.dir / "backups";
  // A caller-given stamp is used verbatim; a label with a space or a stamp containing path parts
  // throws invalid_argument, and the single listed file shows the refused calls wrote nothing.
  EXPECT_EQ(snapshot(*ledger, folder, "manual", "20260101-000001").filename(),
            "hearthbook-20260101-000001-manual.db");
  EXPECT_THROW(snapshot(*ledger, folder, "pre action"), std::invalid_argument);
  EXPECT_THROW(snapshot(*ledger, folder, "auto", "../../x"), std::invalid_argument);
  EXPECT_EQ(list_backups(folder).size(), 1u);
}

// With identical write times, order falls back to stamp descending, then sequence descending as
// numbers (10 before 9, and both before manual, which has seq 0).
TEST(BackupList, FilesWrittenTogetherOrderByStampThenSequenceAndReadTheTime) {
  hb::test::TempDir dir;
  const auto same_time = fs::file_time_type::clock::now();
  for (const char* name :
       {"hearthbook-20260911-120000-auto.db", "hearthbook-20261399-250000-auto.db",
        "hearthbook-20260912-090000-manual.db", "hearthbook-20260912-090000-pre-action-10.db",
        "hearthbook-20260912-090000-pre-action-9.db", "notes.txt", "hearthbook-2026-auto.db"}) {
    write_bytes(dir / name, "x");
    fs::last_write_time(dir / name, same_time);
  }
  // A directory whose name fits the pattern is skipped, as are files whose names do not fit.
  fs::create_directory(dir / "hearthbook-20300101-000000-auto.db");  // a folder is no snapshot

  const auto entries = list_backups(dir.path());
  EXPECT_EQ(names(entries), (std::vector<std::string>{
                                "hearthbook-20261399-250000-auto.db",
                                "hearthbook-20260912-090000-pre-action-10.db",
                                "hearthbook-20260912-090000-pre-action-9.db",
                                "hearthbook-20260912-090000-manual.db",
                                "hearthbook-20260911-120000-auto.db",
                            }));
  // The impossible stamp sorts first by its text but has no parsed time, so when is empty.
  EXPECT_FALSE(entries[0].when.has_value());
  EXPECT_EQ(entries[4].when, (LocalDateTime{{2026, 9, 11}, 12, 0, 0}));

  // A missing folder lists as empty and is not created by listing or by newest_snapshot.
  const fs::path missing = dir / "nowhere";
  EXPECT_TRUE(list_backups(missing).empty());
  EXPECT_FALSE(newest_snapshot(missing).has_value());
  EXPECT_FALSE(fs::exists(missing));
}

TEST(BackupAuto, AnySnapshotOfTodaySuppressesTheDailyOne) {
  hb::test::TempLedger ledger;
  hb::clock::Pinned pinned("2026-09-12");
  // backup_dir creates the folder it returns.
  const fs::path folder = backup_dir(ledger.dir.path());
  EXPECT_TRUE(fs::is_directory(folder));

  // Yesterday's and an impossible time never count as today.
  write_bytes(folder / "hearthbook-20260911-235959-auto.db", "x");
  write_bytes(folder / "hearthbook-20260912-250000-auto.db", "x");
  EXPECT_FALSE(has_backup_today(folder));

  // Any label counts as today's backup, so auto_backup writes nothing.
  const fs::path pre = pre_action_snapshot(*ledger, folder);
  EXPECT_TRUE(has_backup_today(folder));
  EXPECT_FALSE(auto_backup(*ledger, folder).has_value());
  // With the force flag set, it still writes nothing while the ledger is unchanged; after an
  // insert it writes an auto snapshot, giving four entries.
  EXPECT_FALSE(auto_backup(*ledger, folder, true).has_value()) << "a second copy of an unchanged ledger";
  ledger->exec("INSERT INTO payees (name) VALUES ('Changed since')");
  const auto forced = auto_backup(*ledger, folder, true);
  ASSERT_TRUE(forced.has_value());
  EXPECT_EQ(forced->filename(), "hearthbook-20260912-120000-auto.db");
  EXPECT_EQ(list_backups(folder).size(), 4u);
}

// 31 snapshots get strictly increasing write times; labels cycle with i % 3, so index 28 is
// pre-action, 29 manual and 30 auto.
TEST(BackupPrune, KeepsTheNewestThirtyAndNeverTouchesOtherFiles) {
  hb::test::TempDir dir;
  const char* labels[] = {"auto", "pre-action", "manual"};
  for (int i = 0; i < 31; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "hearthbook-202601%02d-120000-%s.db", i + 1, labels[i % 3]);
    write_bytes(dir / name, "x");
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() + std::chrono::seconds(i));
  }
  for (const char* other : {"notes.txt", "hearthbook-2026-auto.db", "hearthbook-20200101-000000-x1.db"}) {
    write_bytes(dir / other, "keep");
  }

  // The default keeps 30, so only the oldest file is removed, and a second prune removes nothing.
  // Files outside the name pattern are never deleted.
  EXPECT_EQ(prune(dir.path()), 1);
  EXPECT_FALSE(fs::exists(dir / "hearthbook-20260101-120000-auto.db"));
  EXPECT_TRUE(fs::exists(dir / "hearthbook-20260102-120000-pre-action.db"));
  EXPECT_EQ(list_backups(dir.path()).size(), 30u);
  EXPECT_EQ(prune(dir.path()), 0);
  for (const char* other : {"notes.txt", "hearthbook-2026-auto.db", "hearthbook-20200101-000000-x1.db"}) {
    EXPECT_TRUE(fs::exists(dir / other)) << other;
  }

  // The newest snapshot taken before a change is Undo's; newer ones never push it out.
  EXPECT_EQ(prune(dir.path(), 2), 27);
  EXPECT_EQ(
      names(list_backups(dir.path())),
      (std::vector<std::string>{"hearthbook-20260131-120000-auto.db", "hearthbook-20260130-120000-manual.db",
                                "hearthbook-20260129-120000-pre-action.db"}));
}

TEST(BackupRestore, PutsTheSnapshotBackAndRemovesStaleSideFiles) {
  hb::test::TempLedger ledger;
  hb::clock::Pinned pinned("2026-09-12");
  const fs::path folder = ledger.dir / "backups";
  const fs::path snap = pre_action_snapshot(*ledger, folder);
  const std::string snap_bytes = read_bytes(snap);
  // The change after the snapshot gives the live file eight accounts, and chmod 0640 lets the
  // check below show that restore sets the mode itself.
  ledger->exec("INSERT INTO accounts (name, kind, is_liability) VALUES ('After', 'cash', 0)");
  ::chmod(ledger.path.c_str(), 0640);
  ledger.db.reset();

  // Stale journal and WAL side files are planted beside the closed ledger; restore must remove
  // them along with replacing the main file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    write_bytes(ledger.path.string() + suffix, "stale side file of the old ledger");
  }

  // Restore returns the live path, its bytes match the snapshot exactly, and the mode ends as
  // owner read/write only whatever it was before.
  EXPECT_EQ(restore(snap, ledger.path), ledger.path);
  EXPECT_EQ(read_bytes(ledger.path), snap_bytes);
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    EXPECT_FALSE(fs::exists(ledger.path.string() + suffix)) << suffix;
  }
  EXPECT_EQ(count_accounts(ledger.path), 7);
  EXPECT_EQ(fs::status(ledger.path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The snapshot stays, unchanged, and is still the undo point; the ledger it
  // replaced is kept as a "pre-restore" snapshot that undo passes over.
  EXPECT_EQ(read_bytes(snap), snap_bytes);
  // The replaced ledger is saved as a later "pre-restore" snapshot holding eight accounts, yet
  // newest_snapshot still returns the restored snapshot, so it skips that label.
  EXPECT_EQ(newest_snapshot(folder), snap);
  const auto entries = list_backups(folder);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "pre-restore");
  EXPECT_EQ(count_accounts(entries[0].path), 8);
  // Only the ledger and the backups folder are left: no temporary file.
  std::vector<fs::path> left;
  for (const auto& item : fs::directory_iterator(ledger.dir.path())) left.push_back(item.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"backups", "hearthbook.db"}));
}

TEST(BackupRestore, RefusesAnUnsoundBackupAndLeavesTheLiveFileAlone) {
  hb::test::TempLedger ledger;
  const fs::path folder = ledger.dir / "backups";
  const fs::path good = snapshot(*ledger, folder);
  ledger.db.reset();
  const std::string live_bytes = read_bytes(ledger.path);
  const std::string good_bytes = read_bytes(good);
  // The good copy must exceed 8192 bytes so that truncating it to that length actually drops data.
  ASSERT_GT(good_bytes.size(), 8192u);

  const fs::path text = folder / "not-a-database.db";
  write_bytes(text, "this is a shopping list, not a ledger\n");
  const fs::path truncated = folder / "truncated.db";
  write_bytes(truncated, good_bytes.substr(0, 8192));
  const fs::path empty = folder / "empty.db";
  write_bytes(empty, "");
  const fs::path garbled = folder / "garbled.db";
  std::string garbled_bytes = good_bytes;
  // Overwriting every seventh byte from offset 4096 onward leaves the start of the file intact but
  // damages the rest.
  for (std::size_t i = 4096; i < garbled_bytes.size(); i += 7) garbled_bytes[i] = '\x5a';
  write_bytes(garbled, garbled_bytes);

  const std::string refusal = "refusing to restore a backup that failed its integrity check: ";
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {text, refusal + text.string()},
      {truncated, refusal + truncated.string()},
      {empty, refusal + empty.string()},
      {garbled, refusal + garbled.string()},
      {folder / "gone.db", "no such backup: " + (folder / "gone.db").string()},
  };
  // Each bad file fails verification and restore throws Error naming the path; a missing file has
  // its own message. The live bytes must be unchanged after each attempt.
  for (const auto& c : cases) {
    EXPECT_FALSE(detail::_verify(c.path)) << c.path;
    try {
      restore(c.path, ledger.path);
      ADD_FAILURE() << "restored from " << c.path;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(read_bytes(ledger.path), live_bytes) << c.path;
  }
  EXPECT_TRUE(detail::_verify(good));
}

// Verification works on a path whose folder name has ?, # and % characters, and verifying a
// missing file returns false without creating it.
TEST(BackupRestore, VerifiesThroughAReadOnlyOpenThatCreatesNothing) {
  hb::test::TempDir dir;
  fs::create_directory(dir / "odd ?#% folder");
  const fs::path odd = dir / "odd ?#% folder" / "ledger.db";
  {
    Db db(odd, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  }
  EXPECT_TRUE(detail::_verify(odd));
  EXPECT_FALSE(detail::_verify(dir / "missing.db"));
  EXPECT_FALSE(fs::exists(dir / "missing.db"));
}
