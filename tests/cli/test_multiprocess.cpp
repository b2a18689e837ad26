// Two programs on one ledger, with real processes: hearthbook-cli runs while
// another process writes to the same file, imports race imports, a restore
// races an import, and exports and recovery commands meet files they must
// not touch. Every snapshot must hold one committed state of the ledger,
// every change that reports success must be somewhere a user can get it back
// from, and nothing beside the ledger may be written through a link.
//
// HB_MP_ROUNDS sets how many times the racing cases run (a few by default;
// `make test-multiprocess` runs many).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "cli/cli_run.h"
#include "ledger/backup.h"
#include "ledger/db.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using hb::ledger::Db;
using hb::test::run_cli;
using hb::test::run_on;

namespace {

int rounds() {
  const char* v = std::getenv("HB_MP_ROUNDS");
  return v ? std::max(1, std::atoi(v)) : 2;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A process started now and waited for later.
struct Child {
  pid_t pid = -1;
  fs::path out, err;

  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string stdout_text() const { return read_file(out); }
  std::string stderr_text() const { return read_file(err); }
};

// hearthbook-cli on `ledger`, started without waiting for it.
Child start_cli(const hb::test::TempDir& dir, const fs::path& ledger, std::vector<std::string> args) {
  static int serial = 0;
  Child c;
  c.out = dir / ("out-" + std::to_string(::getpid()) + "-" + std::to_string(serial));
  c.err = dir / ("err-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  const std::string exe = std::string(HB_BUILD_DIR) + "/hearthbook-cli";
  args.insert(args.begin(), {exe, "--ledger", ledger.string()});
  const std::string home = (dir / "home").string();
  c.pid = ::fork();
  if (c.pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    const int out = ::open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  return c;
}

// Another program writing: forked, with its own SQLite connection, running
// `body` on it until it returns or the parent stops it.
struct OtherProgram {
  pid_t pid = -1;

  OtherProgram(const fs::path& ledger, const std::function<void(Db&)>& body) {
    pid = ::fork();
    if (pid == 0) {
      int code = 0;
      try {
        Db db(ledger, SQLite::OPEN_READWRITE);
        db.setBusyTimeout(10000);
        body(db);
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
  }
  void stop() {
    if (pid < 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~OtherProgram() { stop(); }
};

// A ledger made by the tool itself, with `rows` transactions in the Current
// Account, each with the memo "state-0".
fs::path make_ledger(const hb::test::TempDir& dir, int rows, const std::string& name = "hearthbook.db") {
  const fs::path ledger = dir / name;
  EXPECT_EQ(run_on(ledger.string(), {"accounts"}).code, 0);
  Db db(ledger, SQLite::OPEN_READWRITE);
  db.exec("BEGIN");
  SQLite::Statement insert(
      db,
      "INSERT INTO transactions (account_id, date, amount_pence, memo) "
      "VALUES ((SELECT id FROM accounts WHERE name = 'Current Account'), ?, ?, 'state-0')");
  for (int i = 0; i < rows; ++i) {
    insert.reset();
    insert.bind(1, "2026-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1));
    insert.bind(2, -(i % 5000 + 1));
    insert.exec();
  }
  db.exec("COMMIT");
  return ledger;
}

std::int64_t count(const fs::path& file, const std::string& sql) {
  Db db(file, SQLite::OPEN_READONLY);
  return db.execAndGet(sql).getInt64();
}

fs::path statement(const hb::test::TempDir& dir, const std::string& name, int rows) {
  const fs::path path = dir / name;
  std::ofstream out(path);
  out << "Date,Description,Amount\n";
  for (int i = 0; i < rows; ++i) {
    out << (i % 28 + 1) << "/02/2026,SHOP " << name << " " << i << ",-" << (i % 90 + 1) << "."
        << (i % 100 / 10) << "0\n";
  }
  return path;
}

std::int64_t imported(const fs::path& file, const std::string& statement_name) {
  return count(file,
               "SELECT COUNT(*) FROM transactions t JOIN payees p ON p.id = t.payee_id WHERE p.name LIKE "
               "'SHOP " +
                   statement_name + " %'");
}

}  // namespace

// Snapshots (manual, pre-action and the desktop program's standby) are taken
// while another program rewrites every memo of the ledger in one transaction,
// again and again: each snapshot must hold one state, all rows alike.
TEST(MultiProcess, SnapshotsTakenWhileAnotherProgramWritesHoldOneState) {
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 20000);
  OtherProgram writer(ledger, [](Db& db) {
    for (int n = 1;; ++n) {
      db.exec("BEGIN IMMEDIATE");
      db.exec("UPDATE transactions SET memo = 'state-" + std::to_string(n) + "'");
      db.exec("COMMIT");
      // A moment between its writes, as any other program leaves.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::vector<std::string> warnings;
  for (int i = 0; i < 2 * rounds(); ++i) {
    const auto manual = run_on(ledger.string(), {"snapshot"});
    EXPECT_EQ(manual.code, 0) << manual.err;
    const auto change = run_on(ledger.string(), {"add", "Current Account", "2026-02-01", "-1"});
    EXPECT_EQ(change.code, 0) << change.err;
    if (!change.err.empty()) warnings.push_back(change.err);
  }
  {
    // The desktop program's way: a standby made on a thread while the user reads the screen.
    auto db = hb::ledger::connect(ledger, false);
    hb::ledger::SnapshotKeeper keeper(dir / "backups");
    for (int i = 0; i < rounds(); ++i) {
      keeper.prepare(*db);
      keeper.wait();
      (void)keeper.take(*db, "manual");
    }
  }
  writer.stop();
  EXPECT_TRUE(warnings.empty()) << warnings.front();

  const auto snapshots = hb::ledger::list_backups(dir / "backups");
  EXPECT_GE(snapshots.size(), 5u);
  for (const auto& s : snapshots) {
    EXPECT_EQ(count(s.path, "SELECT COUNT(DISTINCT memo) FROM transactions WHERE memo LIKE 'state-%'"), 1)
        << s.name << " holds rows of more than one state";
  }
}

// Several programs adding at once: every add lands, each with its undo point.
TEST(MultiProcess, ParallelWritersAllLandWithTheirUndoPoints) {
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 500);
  constexpr int WRITERS = 5;
  const int adds = 4 * rounds();
  std::vector<pid_t> loops;
  for (int w = 0; w < WRITERS; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int failed = 0;
      for (int i = 0; i < adds; ++i) {
        Child c =
            start_cli(dir, ledger, {"add", "Current Account", "2026-03-01", "-2", "--memo", "parallel"});
        if (c.wait() != 0 || !c.stderr_text().empty()) ++failed;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    loops.push_back(pid);
  }
  for (const pid_t pid : loops) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed or warned";
  }
  EXPECT_EQ(count(ledger, "SELECT COUNT(*) FROM transactions WHERE memo = 'parallel'"), WRITERS * adds);
  EXPECT_EQ(run_on(ledger.string(), {"check"}).code, 0);
}

// A writer that finds another program mid-write waits for it instead of
// giving up at once.
TEST(MultiProcess, AWriterWaitsForAnotherProgramsUncommittedChange) {
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 10);
  const fs::path holding = dir / "holding";
  OtherProgram other(ledger, [&](Db& db) {
    db.exec("BEGIN");
    db.exec("INSERT INTO payees (name) VALUES ('Held')");
    std::ofstream(holding) << "1";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    db.exec("COMMIT");
  });
  while (!fs::exists(holding)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto add =
      run_on(ledger.string(), {"add", "Current Account", "2026-03-01", "-2", "--memo", "waited"});
  EXPECT_EQ(add.code, 0) << add.err;
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(count(ledger, "SELECT COUNT(*) FROM transactions WHERE memo = 'waited'"), 1);
  EXPECT_EQ(count(ledger, "SELECT COUNT(*) FROM payees WHERE name = 'Held'"), 1);
}

// The same statement imported by two programs at once lands once.
TEST(MultiProcess, TheSameStatementImportedTwiceAtOnceLandsOnce) {
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 100);
  for (int r = 0; r < rounds(); ++r) {
    const std::string name = "twice" + std::to_string(r);
    const fs::path csv = statement(dir, name, 1500);
    Child a = start_cli(dir, ledger, {"import", "Current Account", csv.string()});
    Child b = start_cli(dir, ledger, {"import", "Current Account", csv.string()});
    EXPECT_EQ(a.wait(), 0) << a.stderr_text();
    EXPECT_EQ(b.wait(), 0) << b.stderr_text();
    EXPECT_EQ(imported(ledger, name), 1500) << "round " << r;
  }
}

// A restore racing an import: an import that reports success has its rows
// in the live ledger or in the snapshot the restore took of what it replaced;
// one that could not write says so.
TEST(MultiProcess, ARestoreRacingAnImportLosesNothingReportedAsDone) {
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 2000);
  const auto taken = run_on(ledger.string(), {"snapshot", "--json"});
  ASSERT_EQ(taken.code, 0) << taken.err;
  const std::string snapshot = taken.json()["path"].as_string();
  for (int r = 0; r < 2 * rounds(); ++r) {
    const std::string name = "race" + std::to_string(r);
    const fs::path csv = statement(dir, name, 3000);
    Child import = start_cli(dir, ledger, {"import", "Current Account", csv.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 60 * r));
    Child restore = start_cli(dir, ledger, {"restore", snapshot});
    const int restored = restore.wait();
    const int import_code = import.wait();
    EXPECT_TRUE(restored == 0 || restore.stderr_text().find("in use") != std::string::npos)
        << restore.stderr_text();
    const std::int64_t live = imported(ledger, name);
    std::int64_t kept = 0;
    for (const auto& s : hb::ledger::list_backups(dir / "backups")) {
      if (s.label == "pre-restore") kept = std::max(kept, imported(s.path, name));
    }
    if (import_code == 0) {
      EXPECT_TRUE(live == 3000 || kept == 3000)
          << "round " << r << ": the import said it was done, but its rows are in neither the ledger ("
          << live << ") nor the pre-restore snapshot (" << kept << ")";
    } else {
      const std::string err = import.stderr_text();
      EXPECT_TRUE(err.find("replaced") != std::string::npos || err.find("in use") != std::string::npos)
          << err;
    }
    EXPECT_TRUE(live == 0 || live == 3000) << "half an import in the ledger";
    EXPECT_EQ(run_on(ledger.string(), {"check"}).code, 0);
  }
}

// An export never writes over the ledger, through a link planted where its
// temporary file used to go, or over something that is not a file.
TEST(MultiProcess, ExportsNeverReplaceTheLedgerOrWriteThroughALink) {
  if (!fs::exists(fs::path(HB_BUILD_DIR) / "hearthbook-cli-pdf"))
    GTEST_SKIP() << "no PDF helper in this build";
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 50);
  ASSERT_EQ(run_on(ledger.string(), {"snapshot"}).code, 0);
  const std::string before = read_file(ledger);
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(ledger, dir / "link-to-ledger.pdf");
  const auto snapshots = hb::ledger::list_backups(dir / "backups");
  ASSERT_FALSE(snapshots.empty());

  for (const fs::path& target : {ledger, dir / "link-to-ledger.pdf", fs::path(ledger.string() + "-journal"),
                                 fifo, dir / "backups" / "report.pdf", snapshots.front().path}) {
    const auto r = run_on(ledger.string(), {"report", "networth", "--pdf", target.string()});
    EXPECT_EQ(r.code, 1) << target;
    EXPECT_EQ(r.out, "") << "nothing is said to be saved: " << target;
    EXPECT_NE(r.err.find("Could not save " + target.string()), std::string::npos) << r.err;
  }
  EXPECT_EQ(read_file(ledger), before) << "the ledger was written over";
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced by a file";
  EXPECT_FALSE(fs::exists(ledger.string() + "-journal"));

  // A link planted at the old temporary name is never followed.
  const fs::path target = dir / "report.pdf";
  fs::create_symlink(ledger, dir / "report.pdf.part");
  const auto saved = run_on(ledger.string(), {"report", "networth", "--pdf", target.string()});
  EXPECT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(read_file(ledger), before) << "the export wrote through the planted link";
  EXPECT_EQ(read_file(target).substr(0, 4), "%PDF");
  EXPECT_EQ(run_on(ledger.string(), {"check"}).code, 0);
}

// Listing and restoring snapshots work on a ledger that does not open, and a
// path that is not a ledger is refused without anything made beside it.
TEST(MultiProcess, RecoveryWorksOnADamagedOrMissingLedger) {
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 50);
  ASSERT_EQ(run_on(ledger.string(), {"snapshot"}).code, 0);
  const auto snapshots = hb::ledger::list_backups(dir / "backups");
  ASSERT_EQ(snapshots.size(), 1u);
  {
    std::fstream f(ledger, std::ios::in | std::ios::out | std::ios::binary);
    f.write("this is not a database header", 29);
  }
  const std::vector<std::string> plain = {"--ledger", ledger.string()};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), plain.begin(), plain.end());
    return run_cli(args);
  };
  EXPECT_NE(with({"accounts"}).code, 0);
  const auto listed = with({"backups"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_NE(listed.out.find(snapshots.front().name), std::string::npos) << listed.out;
  const auto restored = with({"restore", snapshots.front().name});
  EXPECT_EQ(restored.code, 0) << restored.err;
  EXPECT_EQ(with({"check"}).code, 0);
  EXPECT_EQ(count(ledger, "SELECT COUNT(*) FROM transactions"), 50);

  const fs::path typo = dir / "typo" / "hearthbook.db";
  const auto missing = run_cli({"--ledger", typo.string(), "restore", snapshots.front().path.string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("--create"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(typo.parent_path())) << "a folder was made for a mistyped ledger";

  const auto device = run_cli({"--ledger", "/dev/null", "accounts"});
  EXPECT_EQ(device.code, 1);
  EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;
  EXPECT_FALSE(fs::exists("/dev/null-journal"));
}

// A source in write-ahead-log mode keeps its last rows in its log: a restore
// either brings them or refuses, never drops them and says "Restored".
TEST(MultiProcess, ARestoreNeverDropsTheLogOfAWriteAheadLogSource) {
  hb::test::TempDir dir;
  const fs::path ledger = make_ledger(dir, 20);
  const fs::path source = dir / "source.db";
  fs::copy_file(ledger, source);
  {
    Db db(source, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA wal_autocheckpoint = 0");
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec(
        "INSERT INTO transactions (account_id, date, amount_pence, memo) VALUES (1, '2026-04-01', -5, 'in "
        "log')");
  }
  ASSERT_GT(fs::file_size(source.string() + "-wal"), 0u);
  const auto r = run_on(ledger.string(), {"restore", source.string()});
  if (r.code == 0) {
    EXPECT_EQ(count(ledger, "SELECT COUNT(*) FROM transactions WHERE memo = 'in log'"), 1)
        << "restored without its log";
  } else {
    EXPECT_NE(r.err.find("write-ahead-log"), std::string::npos) << r.err;
    EXPECT_EQ(count(ledger, "SELECT COUNT(*) FROM transactions"), 20)
        << "a refused restore changed the ledger";
  }
}
