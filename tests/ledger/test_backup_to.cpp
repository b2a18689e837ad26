// Backing up to a file the user picks: a whole, checked copy or nothing, and
// never over the ledger or into the snapshots folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "ledger/backup_to.h"
#include "ledger/error.h"
#include "support/file_bytes.h"
#include "support/raw_rows.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using namespace hb::ledger;

namespace {

// Every count also asserts the copy passes integrity_check. The read-only open keeps the check
// from changing the copy.
std::int64_t rows_in(const fs::path& file) {
  Db db(file.string(), SQLite::OPEN_READONLY);
  EXPECT_EQ(integrity_check(db), "ok");
  return db.execAndGet("SELECT COUNT(*) FROM transactions").getInt64();
}

// Sorted for comparison with fixed lists.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test starts with three transactions and an existing, empty snapshots folder, so it can
// check that nothing was written there.
struct BackupTo : ::testing::Test {
  hb::test::TempLedger ledger;
  hb::test::TempDir elsewhere;  // the user's other drive
  // Initialised from ledger.dir, so it must stay declared after ledger.
  fs::path backups = ledger.dir / "backups";

  void SetUp() override {
    fs::create_directories(backups);
    for (int i = 0; i < 3; ++i) (void)hb::test::insert_tx(*ledger);
  }
  // Clears the hook even when a test fails partway, so a throwing hook cannot reach the next test.
  void TearDown() override { detail::_set_backup_to_hook(nullptr); }
};

// Returns the message of an Error, or "no refusal" when the body returns. Any other exception
// escapes to the test.
std::string refusal(const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& e) {
    return e.what();
  }
  return "no refusal";
}

TEST_F(BackupTo, WritesACheckedCopyAndLeavesNothingElse) {
  const fs::path target = elsewhere / "household.db";
  // The returned size must equal the file's size on disk, and the copy's soundness is checked
  // through rows_in.
  const auto size = backup_to(*ledger, target, backups);
  EXPECT_EQ(size, fs::file_size(target));
  EXPECT_EQ(rows_in(target), 3);
  EXPECT_EQ(names_in(elsewhere.path()), std::vector<std::string>{"household.db"});
  EXPECT_TRUE(names_in(backups).empty()) << "no snapshot is taken for it";

  // Again over the same name: the newer ledger replaces the older copy.
  (void)hb::test::insert_tx(*ledger);
  (void)backup_to(*ledger, target, backups);
  EXPECT_EQ(rows_in(target), 4);
  // Still one file, so replacing the old copy left no temporary or older file behind.
  EXPECT_EQ(names_in(elsewhere.path()), std::vector<std::string>{"household.db"});
}

TEST_F(BackupTo, RefusesTheLedgerItsJournalsTheSnapshotsFolderAndNonsense) {
  const std::string ledger_bytes = hb::test::read_bytes(ledger.path);
  fs::create_directories(elsewhere / "a folder");
  const std::string itself = "That is the ledger itself: choose another file.";
  const std::string snapshots = "The snapshots folder is pruned by the program: choose a folder of your own.";
  // The second target names the ledger through "." so only a comparison of resolved paths catches
  // it. The -journal and -wal names are SQLite's side files of the ledger and count as the ledger
  // itself.
  const struct {
    fs::path target;
    std::string message;
  } cases[] = {
      {ledger.path, itself},
      {ledger.dir / "." / "hearthbook.db", itself},
      {fs::path(ledger.path.string() + "-journal"), itself},
      {fs::path(ledger.path.string() + "-wal"), itself},
      {backups / "copy.db", snapshots},
      {elsewhere / "a folder",
       "'" + (elsewhere / "a folder").string() + "' is a folder: choose a file name."},
      {elsewhere / "missing" / "copy.db", "There is no folder '" + (elsewhere / "missing").string() + "'."},
      {fs::path(), "Choose a file to back up to."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal([&] { (void)backup_to(*ledger, c.target, backups); }), c.message) << c.target;
  }
  // After all eight refusals the ledger is unchanged, nothing went into the snapshots folder, and
  // the missing folder was not created.
  EXPECT_EQ(hb::test::read_bytes(ledger.path), ledger_bytes);
  EXPECT_TRUE(names_in(backups).empty());
  EXPECT_EQ(names_in(elsewhere.path()), std::vector<std::string>{"a folder"});
}

TEST_F(BackupTo, AFailedCopyLeavesTheOldFileAsItWasAndNoTemporaryFile) {
  const fs::path target = elsewhere / "household.db";
  hb::test::write_bytes(target, "last month's copy");
  // The hook throws once the copy is written and again once it is checked. In both cases the
  // earlier file's text must survive and no temporary file may remain.
  for (const char* failing_step : {"copied", "verified"}) {
    detail::_set_backup_to_hook([failing_step](std::string_view step) {
      if (step == failing_step) throw Error("disk pulled out");
    });
    EXPECT_EQ(refusal([&] { (void)backup_to(*ledger, target, backups); }), "disk pulled out");
    EXPECT_EQ(hb::test::read_bytes(target), "last month's copy") << failing_step;
    EXPECT_EQ(names_in(elsewhere.path()), std::vector<std::string>{"household.db"}) << failing_step;
  }
}

TEST_F(BackupTo, ALinkAtTheChosenNameIsReplacedNotWrittenThrough) {
  const fs::path precious = elsewhere / "precious.txt";
  hb::test::write_bytes(precious, "not a ledger");
  const fs::path target = elsewhere / "copy.db";
  // The chosen name is a link to the user's own file, which writing through the link would
  // destroy.
  fs::create_symlink(precious, target);
  (void)backup_to(*ledger, target, backups);
  EXPECT_EQ(hb::test::read_bytes(precious), "not a ledger");
  // The link itself is replaced by a regular file holding the copy.
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(rows_in(target), 3);
}

// Another program (the sqlite3 shell) commits pairs of rows throughout:
// every copy holds whole commits only, and passes its check.
TEST_F(BackupTo, CopiesWholeCommitsWhileAnotherProgramWrites) {
  const fs::path script = elsewhere / "writes.sql";
  {
    // busy_timeout makes the shell wait up to 5 s for locks held during a copy instead of failing.
    // synchronous OFF keeps commits fast, so many land during the copies.
    std::string sql = "PRAGMA busy_timeout = 5000; PRAGMA synchronous = OFF;\n";
    const std::string row =
        "INSERT INTO transactions (account_id, date, amount_pence, status) "
        "VALUES ((SELECT MIN(id) FROM accounts), '2026-01-01', -1, 'normal');";
    // 20000 transactions of two rows each. With the three rows from SetUp, a copy of whole commits
    // holds 3 + 2k rows.
    for (int i = 0; i < 20000; ++i) sql += "BEGIN IMMEDIATE;" + row + row + "COMMIT;\n";
    hb::test::write_bytes(script, sql);
  }
  const pid_t writer = ::fork();
  if (writer == 0) {
    // Straight into another program: nothing of this process's SQLite state is used.
    const int in = ::open(script.c_str(), O_RDONLY);
    // The script becomes the shell's standard input. If open, dup2 or exec fails the child exits,
    // and the final EXPECT_GT then fails.
    if (in < 0 || ::dup2(in, 0) < 0) ::_exit(3);
    ::execlp("sqlite3", "sqlite3", "-bail", ledger.path.c_str(), static_cast<char*>(nullptr));
    ::_exit(4);
  }
  // Waits up to 500 × 10 ms, about 5 s, for a first commit from the shell to be visible, so the
  // copies start while it is writing.
  for (int waited = 0; waited < 500 && ledger->execAndGet("SELECT COUNT(*) FROM transactions").getInt64() <= 3;
       ++waited) {
    ::usleep(10'000);
  }
  std::int64_t last = 0;
  for (int i = 0; i < 4; ++i) {
    const fs::path target = elsewhere / ("copy-" + std::to_string(i) + ".db");
    (void)backup_to(*ledger, target, backups);
    const std::int64_t rows = rows_in(target);
    // For example, 303 rows leaves 300, which is even; a half-written pair would leave an odd
    // number.
    EXPECT_EQ((rows - 3) % 2, 0) << "a half-written pair in copy " << i;
    // Each copy is taken later than the one before, so it may not hold fewer rows.
    EXPECT_GE(rows, last);
    last = rows;
  }
  ::kill(writer, SIGKILL);
  // The script may still be running, so it is killed and reaped and no process outlives the test.
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_GT(last, 3) << "the other program was writing during the copies";
}

}  // namespace
