// What is recorded about the ledger describes the file the connection has
// open; damage revokes the verified marker and stops changes; snapshots of
// different ledgers stay apart; a restore takes only a whole ledger; the
// undo point says what it was taken before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "ledger/backup.h"
#include "ledger/ledger_file.h"
#include "ledger/open_ledger.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using namespace hb::ledger;

namespace {

// Inserts one cash account inside a WriteScope and commits it, so each call is a separate
// committed write. The first test expects this to throw once the ledger file has been swapped
// under the connection.
void add_account(Db& db, const std::string& name) {
  WriteScope scope(db);
  SQLite::Statement insert(db, "INSERT INTO accounts (name, kind, is_liability) VALUES (?, 'cash', 0)");
  insert.bind(1, name);
  insert.exec();
  scope.commit();
}

// Opens its own read-only connection, so the count comes from the file on disk at `file` and not
// from a test's live connection. The tests use it on snapshot files.
std::int64_t accounts_named(const fs::path& file, const std::string& name) {
  Db db(file, SQLite::OPEN_READONLY);
  SQLite::Statement q(db, "SELECT COUNT(*) FROM accounts WHERE name = ?");
  q.bind(1, name);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

// Puts a copy of `from` in place of `live` by rename, as another program's restore does.
void replace_by_rename(const fs::path& from, const fs::path& live) {
  // Copies to a side name first and then renames over the live path, so the path switches to a
  // different file in one step. A connection that was already open keeps the file it had.
  const fs::path part = live.string() + ".other";
  // copy_file with default options fails if the side name already exists, so this helper can run
  // only once for a given live path.
  fs::copy_file(from, part);
  fs::rename(part, live);
}

// An index whose definition no longer matches its entries: the file opens
// and reads, but its integrity check fails.
void damage_index(const fs::path& file) {
  {
    // The scoped connection closes before the function returns, so later connections read the
    // edited schema on a fresh open.
    Db db(file, SQLite::OPEN_READWRITE);
    // With writable_schema on, the UPDATE can rewrite the index's stored definition directly. The
    // entries already in the index stay ordered by date, but the definition now names
    // amount_pence, so they no longer agree.
    db.exec("PRAGMA writable_schema = ON");
    db.exec(
        "UPDATE sqlite_master SET sql = 'CREATE INDEX idx_transactions_date ON transactions (amount_pence)' "
        "WHERE name = 'idx_transactions_date'");
    // Exactly one schema row must change. Otherwise the index name did not match, and the test
    // would go on to check an undamaged file.
    EXPECT_EQ(db.getChanges(), 1);
  }
}

}  // namespace

// Two temporary ledgers are used. `other` gets an account with a name no other ledger has, so the
// file later found at the path can be told apart.
TEST(LedgerFile, AFileReplacedUnderAConnectionIsNeitherDescribedNorWrittenInto) {
  hb::test::TempLedger ledger;
  hb::test::TempLedger other;
  add_account(*other, "Other program's restore");
  // Closing the other connection leaves its file complete on disk before it is copied over the
  // first ledger.
  other.db.reset();
  // Both checks pass before the swap, so their later failure comes from the rename alone.
  ASSERT_TRUE(still_at_path(*ledger));
  ASSERT_TRUE(ledger_fingerprint(*ledger));

  // After this, the ledger's connection still has the old file open while the path names the copy
  // of `other`.
  replace_by_rename(other.path, ledger.path);
  EXPECT_FALSE(still_at_path(*ledger));
  EXPECT_EQ(ledger_fingerprint(*ledger), std::nullopt)
      << "the old file's state would be taken for the new one's";
  // The write must throw Error with this exact message. Reaching FAIL means a commit landed in the
  // file that is no longer at the path.
  try {
    add_account(*ledger, "Into the orphan");
    FAIL() << "a change committed into a file no longer at the path";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "the ledger was replaced by another program; run the command again");
  }
  // Marking through the stale connection must not create a marker beside the path, because that
  // file is now a different one.
  mark_verified(*ledger);
  EXPECT_FALSE(fs::exists(ledger.path.string() + ".verified")) << "the marker would vouch for the new file";

  // The snapshot the old connection takes records no state: the new file's
  // first change takes an undo point of its own instead of reusing it.
  const fs::path folder = ledger.dir / "backups";
  (void)snapshot(*ledger, folder, "manual");
  // A fresh connection opens whatever file is at the path now, which is the copy of `other`.
  auto now = connect(ledger.path, false);
  // The call returns nullopt while the folder grows to two entries. Together these show it wrote
  // its own undo point instead of reusing the stale connection's snapshot.
  EXPECT_EQ(try_pre_action_snapshot(*now, folder), std::nullopt);
  EXPECT_EQ(list_backups(folder).size(), 2u);
  // The newest snapshot holds the other ledger's account, so it was copied from the file now at
  // the path.
  EXPECT_EQ(accounts_named(*newest_snapshot(folder), "Other program's restore"), 1);
}

// Marks a sound ledger verified, damages its date index, and then checks that a snapshot and a
// full open both fail and both remove the marker.
TEST(LedgerFile, DamageRevokesTheMarkerAndStopsAChange) {
  hb::test::TempLedger ledger;
  // Adds one transaction per account, with the day taken from its id (id 3 gives day 03), so the
  // date index has entries for the damage to contradict.
  ledger->exec(
      "INSERT INTO transactions (account_id, date, amount_pence) SELECT id, printf('2026-01-%02d', id), -100 "
      "FROM accounts");
  // Closes the fixture's connection so open_ledger starts from a fresh open of the file.
  ledger.db.reset();
  {
    // A full check on the undamaged file passes, and the marker file exists afterwards.
    auto opened = open_ledger(ledger.path, OpenCheck::full);
    EXPECT_TRUE(still_verified(*opened.db));
  }
  const fs::path marker = ledger.path.string() + ".verified";
  // Asserted here so that the later EXPECT_FALSE checks show the marker was removed, not that it
  // was never made.
  ASSERT_TRUE(fs::exists(marker));

  damage_index(ledger.path);
  {
    // A connection already open on the file (the marker's fast path let it
    // in): its undo point cannot be copied soundly, so the change must stop.
    mark_verified(*connect(ledger.path, false));
    auto db = connect(ledger.path, false);
    const fs::path folder = ledger.dir / "backups";
    // The snapshot has to throw LedgerDamaged rather than copy a damaged file as an undo point.
    EXPECT_THROW((void)try_pre_action_snapshot(*db, folder), LedgerDamaged);
    EXPECT_FALSE(fs::exists(marker)) << "a damaged file stays marked verified";
    // The backups folder stays empty, so a failed snapshot leaves nothing behind.
    EXPECT_TRUE(list_backups(folder).empty());
  }
  // The file is marked again, so only the failing full open below can account for the marker's
  // removal.
  mark_verified(*connect(ledger.path, false));
  EXPECT_THROW((void)open_ledger(ledger.path, OpenCheck::full), Error);
  EXPECT_FALSE(fs::exists(marker)) << "a failed check leaves the marker";
}

// Two ledgers in one folder each get their own backup folder. Pruning one ledger's snapshots never
// touches the other's.
TEST(LedgerFile, TwoLedgersInOneFolderKeepTheirSnapshotsApart) {
  hb::test::TempLedger main;
  // The second ledger is migrated with the same migrations as the fixture, so it is a whole ledger
  // that can be snapshotted.
  auto second = connect(main.dir / "household-2.db");
  migrate(*second, hb::test::source_migrations());
  const fs::path mine = backup_dir_for(main.path);
  const fs::path theirs = backup_dir_for(main.dir / "household-2.db");
  ASSERT_NE(mine, theirs);
  EXPECT_EQ(mine, main.dir / "backups") << "the default ledger's snapshots stay where they always were";
  // Takes one snapshot into the main ledger's folder; its path is compared after the other ledger
  // has been pruned.
  const auto kept = snapshot(*main, mine, "pre-action");
  // Runs three more rounds than BACKUP_KEEP, so the second ledger's folder must be pruned. Each
  // round adds an account first, so the ledger differs from its last snapshot.
  for (int i = 0; i < BACKUP_KEEP + 3; ++i) {
    add_account(*second, "Pot " + std::to_string(i));
    (void)try_pre_action_snapshot(*second, theirs);
  }
  EXPECT_EQ(list_backups(theirs).size(), static_cast<std::size_t>(BACKUP_KEEP));
  // The main folder still lists exactly its one snapshot, at the same path as before.
  ASSERT_EQ(list_backups(mine).size(), 1u) << "another ledger's snapshots listed or pruned with these";
  EXPECT_EQ(list_backups(mine).front().path, kept);
}

// Checks that snapshots of an unchanged ledger are skipped, and that pruning keeps the newest undo
// point even among many newer manual snapshots.
TEST(LedgerFile, UnchangedLedgersAddNoSnapshotsAndPruningKeepsTheUndoPoint) {
  hb::test::TempLedger ledger;
  const fs::path folder = ledger.dir / "backups";
  add_account(*ledger, "Savings");
  // The call returns nullopt, yet newest_snapshot then finds the copy it wrote.
  ASSERT_EQ(try_pre_action_snapshot(*ledger, folder), std::nullopt);
  const auto undo_point = newest_snapshot(folder);
  // Three runs of auto_backup with the ledger unchanged each return nullopt, and the folder keeps
  // its single entry.
  for (int start = 0; start < 3; ++start) {
    EXPECT_EQ(auto_backup(*ledger, folder, true), std::nullopt)
        << "a copy of an unchanged ledger, start " << start;
  }
  EXPECT_EQ(list_backups(folder).size(), 1u);

  for (int i = 0; i < BACKUP_KEEP + 2; ++i) {
    // The formatted stamp is 15 characters, so 16 bytes hold it with its terminator. `i` fits the
    // two-digit field only while BACKUP_KEEP + 2 stays below 100.
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "20260101-10%02d00", i);
    (void)snapshot(*ledger, folder, "manual", std::string(stamp));
  }
  (void)prune(folder);
  bool kept = false;
  // Walks every listed entry, looking for one whose path equals the undo point taken before the
  // manual snapshots.
  for (const auto& e : list_backups(folder)) kept = kept || e.path == *undo_point;
  EXPECT_TRUE(kept) << "pruning removed the newest undo point";
}

// An undo point carries the description of the change it was taken before. Undo skips a snapshot
// that equals the ledger as it is now.
TEST(LedgerFile, UndoNamesTheChangeAndSkipsACopyOfTheLedgerAsItIs) {
  hb::test::TempLedger ledger;
  const fs::path folder = ledger.dir / "backups";
  ASSERT_EQ(try_pre_action_snapshot(*ledger, folder), std::nullopt);
  const auto before = *newest_snapshot(folder);
  // The description is set after the snapshot is taken. Its embedded newline comes back as a
  // single space, both from snapshot_description and in the listing.
  describe_undo_point(folder, "Add transaction: Newsagent £5.00\nsecond line");
  add_account(*ledger, "Newsagent");
  EXPECT_EQ(snapshot_description(before), "Add transaction: Newsagent £5.00 second line");
  EXPECT_EQ(list_backups(folder).front().description, "Add transaction: Newsagent £5.00 second line");

  // The copy taken as the last run ended equals the ledger: Undo goes past it.
  const auto at_exit = snapshot(*ledger, folder, "auto");
  ASSERT_EQ(newest_snapshot(folder), at_exit);
  // Undo passes over at_exit because restoring it would change nothing, and lands on the earlier
  // undo point.
  EXPECT_EQ(undo_snapshot(*ledger, folder), before);
  add_account(*ledger, "Later");
  // After another change the ledger differs from at_exit, so at_exit becomes the undo target.
  EXPECT_EQ(undo_snapshot(*ledger, folder), at_exit);
}

// A restore from a file that has only some of a ledger's tables is refused, and the live file
// keeps every byte it had.
TEST(LedgerFile, ARestoreTakesOnlyAWholeLedgerAndKeepsTheLiveFileOtherwise) {
  hb::test::TempLedger ledger;
  add_account(*ledger, "Live");
  ledger.db.reset();
  // The live file's bytes are read before the restore attempt, so any change the attempt makes
  // shows up in the comparison.
  const std::string before = [&] {
    std::ifstream in(ledger.path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const fs::path partial = ledger.dir / "partial.db";
  {
    // The partial file has a migrations row and tables with the right names but no other columns,
    // so only a whole-ledger check can tell it apart.
    Db db(partial, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(
        "CREATE TABLE schema_migrations (version TEXT PRIMARY KEY, applied_at TEXT);"
        "INSERT INTO schema_migrations (version) VALUES ('0001_init.sql');"
        "CREATE TABLE accounts (id INTEGER PRIMARY KEY);"
        "CREATE TABLE transactions (id INTEGER PRIMARY KEY);"
        "CREATE TABLE categories (id INTEGER PRIMARY KEY);");
  }
  try {
    (void)restore(partial, ledger.path);
    FAIL() << "a few empty tables were taken for a ledger";
  } catch (const Error& e) {
    // The message must begin with the refusal text followed by the partial file's path. What comes
    // after that is not checked.
    EXPECT_TRUE(std::string(e.what()).starts_with(
        "refusing to restore a file that is not a Hearthbook ledger: " + partial.string()))
        << e.what();
  }
  // The live file must match its earlier contents byte for byte.
  std::ifstream in(ledger.path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}
