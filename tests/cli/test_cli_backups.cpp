// snapshot, backups, restore and check end to end, and the pre-action
// snapshot every changing command takes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "cli/cli_run.h"
#include "ledger/backup.h"
#include "support/temp_ledger.h"

using hb::test::run_on;
namespace fs = std::filesystem;

namespace {

// Counts the entries whose file name contains "-" followed by the label anywhere in it, so
// "hearthbook-20200101-000000-auto.db" counts for "auto". A folder not yet made counts as 0.
std::size_t count_snapshots(const fs::path& folder, const std::string& label) {
  std::size_t n = 0;
  if (!fs::exists(folder)) return 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().find("-" + label) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace

TEST(CliBackups, ChangingCommandsLeaveAnUndoPointAndReadingOnesDoNot) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();
  // Snapshots go to a backups folder beside the ledger file, and the tests inspect that folder
  // directly.
  const fs::path backups = dir / "backups";

  ASSERT_EQ(run_on(ledger, {"accounts"}).code, 0);
  ASSERT_EQ(run_on(ledger, {"backups"}).code, 0);
  EXPECT_EQ(count_snapshots(backups, "pre-action"), 0u);

  ASSERT_EQ(run_on(ledger, {"add-account", "Pot"}).code, 0);
  EXPECT_EQ(count_snapshots(backups, "pre-action"), 1u);
  // A refused change still leaves its undo point, as in the desktop program.
  ASSERT_EQ(run_on(ledger, {"add-account", "pot"}).code, 1);
  // "pot" clashes with "Pot" regardless of case, so the change is refused with exit 1, yet the
  // count still rises to two.
  EXPECT_EQ(count_snapshots(backups, "pre-action"), 2u);

  const auto snap = run_on(ledger, {"snapshot", "--json"});
  ASSERT_EQ(snap.code, 0) << snap.err;
  const std::string name = snap.json()["name"].as_string();
  EXPECT_NE(name.find("-manual"), std::string::npos);

  const auto listed = run_on(ledger, {"backups", "--json"}).json();
  // Three in all: the two undo points and the manual snapshot, with nothing else in the folder.
  ASSERT_EQ(listed.size(), 3u);
  std::multiset<std::string> labels;
  for (const auto& e : listed.as_array()) {
    labels.insert(e["label"].as_string());
    EXPECT_GT(e["size"].as_int(), 0);
    EXPECT_FALSE(e["when"].is_null());
  }
  EXPECT_EQ(labels, (std::multiset<std::string>{"manual", "pre-action", "pre-action"}));
  // Newest first: the snapshot taken last leads, whatever the names say.
  EXPECT_EQ(listed[0]["name"].as_string(), name);
}

TEST(CliBackups, TheUndoPointIsReusedUntilTheLedgerChangesWhoeverChangesIt) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();
  const fs::path backups = dir / "backups";
  ASSERT_EQ(run_on(ledger, {"add-account", "Pot"}).code, 0);
  ASSERT_EQ(run_on(ledger, {"add-account", "pot"}).code, 1);
  // Nothing has changed since the refused change's undo point was taken.
  ASSERT_EQ(run_on(ledger, {"add-account", "pot"}).code, 1);
  // Still two: the third command's undo point was reused, because the ledger had not changed since
  // the second one was taken.
  EXPECT_EQ(count_snapshots(backups, "pre-action"), 2u);

  // The desktop program's undo point on the same ledger, between the tool's changes.
  auto db = hb::ledger::connect(ledger, false);
  // The library call returns nullopt here and takes no new undo point either, since the ledger is
  // unchanged since the tool's last one.
  ASSERT_EQ(hb::ledger::try_pre_action_snapshot(*db, backups), std::nullopt);
  EXPECT_EQ(count_snapshots(backups, "pre-action"), 2u);
  ASSERT_EQ(run_on(ledger, {"add-account", "Jar"}).code, 0);
  // Adding Jar starts from that same unchanged state, so the tool reuses the existing undo point
  // instead of taking a third.
  EXPECT_EQ(count_snapshots(backups, "pre-action"), 2u);
  ASSERT_EQ(hb::ledger::try_pre_action_snapshot(*db, backups), std::nullopt);
  // Jar has now changed the ledger, so the library call takes a new undo point, the third.
  EXPECT_EQ(count_snapshots(backups, "pre-action"), 3u);
  hb::ledger::Db newest(*hb::ledger::newest_snapshot(backups), SQLite::OPEN_READONLY);
  // The newest snapshot holds Jar, which shows it was taken after the tool's change.
  EXPECT_EQ(newest.execAndGet("SELECT COUNT(*) FROM accounts WHERE name = 'Jar'").getInt(), 1);
}

TEST(CliBackups, RestorePutsASnapshotBackAndRefusesADamagedOne) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();
  ASSERT_EQ(run_on(ledger, {"accounts"}).code, 0);
  const std::string before = run_on(ledger, {"snapshot", "--json"}).json()["name"].as_string();
  ASSERT_EQ(run_on(ledger, {"add-account", "Pot"}).code, 0);
  ASSERT_EQ(run_on(ledger, {"accounts", "--json"}).json()["accounts"].size(), 8u);

  // By file name in the backups folder.
  const auto restored = run_on(ledger, {"restore", before});
  ASSERT_EQ(restored.code, 0) << restored.err;
  // A bare file name is looked up in the backups folder.
  EXPECT_EQ(restored.out, "Restored " + before + "\n");
  EXPECT_EQ(run_on(ledger, {"accounts", "--json"}).json()["accounts"].size(), 7u);

  // A file that is not a database is refused and the ledger is left alone.
  const fs::path junk = dir / "junk.db";
  std::ofstream(junk) << "not a database at all";
  const auto refused = run_on(ledger, {"restore", junk.string()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err,
            "refusing to restore a backup that failed its integrity check: " + junk.string() + "\n");
  // The refused restore left the ledger as it was, with seven accounts.
  EXPECT_EQ(run_on(ledger, {"accounts", "--json"}).json()["accounts"].size(), 7u);

  // A well-formed snapshot name with no such file in the folder must also fail, with some message.
  const auto missing = run_on(ledger, {"restore", "hearthbook-20200101-000000-auto.db"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_FALSE(missing.err.empty());
}

TEST(CliBackups, CheckReportsTheIntegrityOfTheLedger) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();
  const auto ok = run_on(ledger, {"check", "--json"});
  ASSERT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(ok.json()["integrity"].as_string(), "ok");

  // A file that is no database at all cannot be opened as a ledger.
  const fs::path junk = dir / "junk.db";
  // Four kilobytes of 'x' carry no SQLite header, so the file cannot be opened as a ledger at all.
  std::ofstream(junk) << std::string(4096, 'x');
  const auto bad = run_on(junk.string(), {"check"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_FALSE(bad.err.empty());
}

TEST(CliBackups, SnapshotsArePrunedToThirty) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();
  ASSERT_EQ(run_on(ledger, {"accounts"}).code, 0);
  const fs::path backups = dir / "backups";
  // The folder is made first so the copies below have somewhere to go.
  fs::create_directories(backups);
  // 35 old snapshots and a stranger file that is never touched.
  for (int i = 0; i < 35; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "hearthbook-20200101-0000%02d-auto.db", i);
    // Each copy is the live ledger under an auto name whose seconds run from 00 to 34, so all 35
    // are valid databases that sort oldest first by name.
    fs::copy_file(ledger, backups / name);
  }
  // notes.txt does not follow the snapshot naming, so pruning must leave it alone.
  std::ofstream(backups / "notes.txt") << "mine";
  ASSERT_EQ(run_on(ledger, {"snapshot"}).code, 0);
  // The new manual snapshot makes 36. Pruning brings the listing back to 30, and the 000000 copy
  // is among those removed.
  EXPECT_EQ(run_on(ledger, {"backups", "--json"}).json().size(), 30u);
  EXPECT_TRUE(fs::exists(backups / "notes.txt"));
  EXPECT_FALSE(fs::exists(backups / "hearthbook-20200101-000000-auto.db"));
}

TEST(CliBackups, TheUndoPointSaysWhichCommandItWasTakenBefore) {
  const hb::test::CliLedger l;
  ASSERT_EQ(l.run({"add-account", "Holiday Pot"}).code, 0);
  const auto listed = l.json({"backups"});
  ASSERT_EQ(listed.size(), 1u);
  // The description records the command with its multi-word argument single-quoted, and the text
  // listing shows the same words.
  EXPECT_EQ(listed[0]["description"].as_string(), "hearthbook-cli add-account 'Holiday Pot'");
  EXPECT_NE(l.run({"backups"}).out.find("hearthbook-cli add-account 'Holiday Pot'"), std::string::npos);
}
