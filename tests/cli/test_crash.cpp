// Crash tests: hearthbook-cli killed with SIGKILL in the middle of a statement
// import, a run of due transfer schedules, a merge of categories and a
// restore, at random moments and at each named write step. After every kill
// the ledger must open, pass its integrity check and hold all or none of the
// interrupted operation, and the next run must clear what the killed one left.
//
// HB_CRASH_KILLS sets the number of random kills per operation (a few by
// default; `make test-crash` runs hundreds).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "cli/cli_run.h"
#include "ledger/backup.h"
#include "ledger/db.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using hb::ledger::Db;

namespace {

int kills_per_operation() {
  const char* v = std::getenv("HB_CRASH_KILLS");
  return v ? std::max(1, std::atoi(v)) : 6;
}

struct Tally {
  int kills = 0;
  int finished = 0;
};

// Starts the tool on `ledger` and kills it after `delay`; true when it was
// killed before it finished.
bool kill_after(const fs::path& ledger, std::vector<std::string> args, std::chrono::microseconds delay,
                const std::string& stop_at = {}) {
  const std::string exe = std::string(HB_BUILD_DIR) + "/hearthbook-cli";
  args.insert(args.begin(), {exe, "--ledger", ledger.string()});
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!stop_at.empty()) ::setenv("HEARTHBOOK_STOP_AT", stop_at.c_str(), 1);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  if (stop_at.empty()) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

std::int64_t count(Db& db, const char* sql) { return db.execAndGet(sql).getInt64(); }

// What every kill must leave: a ledger that opens and passes its check, and,
// once the tool has run again, no temporary copy of a restore or a snapshot.
void expect_sound(const fs::path& ledger, const std::string& where) {
  const auto check = hb::test::run_on(ledger.string(), {"check"});
  EXPECT_EQ(check.code, 0) << where << ": " << check.err;
  (void)hb::test::run_on(ledger.string(), {"backups"});
  for (const auto& folder : {ledger.parent_path(), ledger.parent_path() / "backups"}) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec)) {
      const std::string name = item.path().filename().string();
      EXPECT_EQ(name.find(".restore-"), std::string::npos) << where << ": " << name;
      EXPECT_FALSE(name.starts_with(".hearthbook-snapshot-")) << where << ": " << name;
      EXPECT_FALSE(name.ends_with("-journal") && folder.filename() == "backups") << where << ": " << name;
    }
  }
}

// One operation: a ledger made once, copied fresh for every kill, the tool's
// arguments, and the all-or-none rule.
struct Operation {
  std::string name;
  std::vector<std::string> args;
  std::function<void(const fs::path& ledger, const fs::path& dir)> prepare;
  std::function<void(Db& db, const std::string& where)> all_or_none;
  std::vector<std::string> steps;  // named write steps it passes
};

void run_operation(const Operation& op, Tally& tally) {
  hb::test::TempDir work;
  const fs::path master = work / "master" / "hearthbook.db";
  fs::create_directories(master.parent_path());
  op.prepare(master, work.path());

  const auto fresh = [&](int n) {
    const fs::path dir = work / ("run-" + std::to_string(n));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(master.parent_path(), dir, fs::copy_options::recursive);
    return dir / "hearthbook.db";
  };
  const auto args_for = [&](const fs::path& ledger) {
    std::vector<std::string> args = op.args;
    for (auto& a : args) {
      if (a == "{dir}") a = ledger.parent_path().string();
    }
    for (auto& a : args) {
      const auto at = a.find("{backups}");
      if (at != std::string::npos) a.replace(at, 9, (ledger.parent_path() / "backups").string());
    }
    return args;
  };

  // How long the whole operation takes, to spread the random kills over it.
  const fs::path timed = fresh(0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(kill_after(timed, args_for(timed), {}, "never"));
  const auto span =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  {
    Db db(timed, SQLite::OPEN_READONLY);
    op.all_or_none(db, op.name + " finished");
  }

  int n = 1;
  for (const auto& step : op.steps) {
    const fs::path ledger = fresh(n++);
    const std::string where = op.name + " stopped at " + step;
    const bool killed = kill_after(ledger, args_for(ledger), {}, step);
    EXPECT_TRUE(killed) << where;
    tally.kills += killed ? 1 : 0;
    expect_sound(ledger, where);
    Db db(ledger, SQLite::OPEN_READONLY);
    op.all_or_none(db, where);
  }
  std::mt19937 random(20261216);
  std::uniform_int_distribution<long long> when(0, std::max<long long>(span.count(), 1000));
  for (int k = 0; k < kills_per_operation(); ++k) {
    const fs::path ledger = fresh(n++);
    const auto delay = std::chrono::microseconds(when(random));
    const std::string where = op.name + " killed after " + std::to_string(delay.count()) + "us";
    if (kill_after(ledger, args_for(ledger), delay)) {
      ++tally.kills;
    } else {
      ++tally.finished;
    }
    expect_sound(ledger, where);
    Db db(ledger, SQLite::OPEN_READONLY);
    op.all_or_none(db, where);
    fs::remove_all(ledger.parent_path());
  }
}

// The two categories of the merge (ids of their own, so a check can look for
// the source after it is gone) and the transactions filed under the source.
constexpr std::int64_t MERGE_SOURCE = 9001, MERGE_TARGET = 9002, MERGE_ROWS = 20'000;

void make_ledger(const fs::path& ledger) {
  const auto made = hb::test::run_on(ledger.string(), {"accounts"});
  ASSERT_EQ(made.code, 0) << made.err;
}

}  // namespace

TEST(Crash, KilledImportsSchedulesMergesAndRestoresLoseNothingAndHalfApplyNothing) {
  constexpr int ROWS = 10'000;
  constexpr int SCHEDULES = 300;
  const std::vector<Operation> operations = {
      {"import",
       {"import", "Current Account", "{dir}/statement.csv"},
       [](const fs::path& ledger, const fs::path&) {
         make_ledger(ledger);
         std::ofstream csv(ledger.parent_path() / "statement.csv");
         csv << "Date,Description,Amount\n";
         for (int i = 0; i < ROWS; ++i) {
           csv << (1 + i % 28) << "/0" << (1 + i % 9) << "/2026,SHOP " << i << ",-" << (1 + i % 97) << "."
               << (10 + i % 90) << "\n";
         }
       },
       [](Db& db, const std::string& where) {
         const auto rows = count(db, "SELECT COUNT(*) FROM transactions");
         EXPECT_TRUE(rows == 0 || rows == ROWS) << where << ": " << rows << " rows";
         EXPECT_EQ(count(db, "SELECT COUNT(*) FROM imports"), rows == 0 ? 0 : 1) << where;
       },
       {"snapshot-copy", "snapshot-verified", "snapshot-named"}},
      {"due transfer schedules",
       {"run-due", "--date", "2026-06-15"},
       [](const fs::path& ledger, const fs::path&) {
         make_ledger(ledger);
         Db db(ledger, SQLite::OPEN_READWRITE);
         db.exec("BEGIN");
         for (int i = 0; i < SCHEDULES; ++i) {
           db.exec(
               "INSERT INTO schedules (frequency, next_date, from_account_id, to_account_id, amount_pence, "
               "memo) "
               "SELECT 'monthly', '2026-01-01', f.id, t.id, " +
               std::to_string(100 + i) +
               ", 'Saving' FROM accounts f, accounts t "
               "WHERE f.name = 'Current Account' AND t.name = 'Savings Account'");
         }
         db.exec("COMMIT");
       },
       [](Db& db, const std::string& where) {
         // A run posts each schedule's six missed months and moves its date:
         // every posting has both legs and a moved date, and the run is all or
         // nothing.
         const auto legs = count(db, "SELECT COUNT(*) FROM transactions WHERE transfer_id IS NOT NULL");
         const auto moved = count(db, "SELECT COUNT(*) FROM schedules WHERE next_date <> '2026-01-01'");
         EXPECT_EQ(legs, 2 * 6 * moved) << where;
         EXPECT_TRUE(moved == 0 || moved == SCHEDULES) << where << ": " << moved;
         EXPECT_EQ(count(db,
                         "SELECT COUNT(*) FROM (SELECT transfer_id FROM transactions WHERE transfer_id IS "
                         "NOT NULL GROUP BY transfer_id HAVING COUNT(*) <> 2)"),
                   0)
             << where;
       },
       {"commit", "committed", "snapshot-named"}},
      {"merge categories",
       {"merge-categories", "Merge Source", "Merge Target"},
       [](const fs::path& ledger, const fs::path&) {
         make_ledger(ledger);
         Db db(ledger, SQLite::OPEN_READWRITE);
         db.exec("BEGIN");
         db.exec("INSERT INTO categories (id, name, kind) VALUES (" + std::to_string(MERGE_SOURCE) +
                 ", 'Merge Source', 'expense'), (" + std::to_string(MERGE_TARGET) +
                 ", 'Merge Target', 'expense')");
         const std::string account = "(SELECT id FROM accounts WHERE name = 'Current Account')";
         for (const auto& [category, rows] :
              {std::pair{MERGE_SOURCE, MERGE_ROWS}, {MERGE_TARGET, MERGE_ROWS / 4}}) {
           const std::string id = std::to_string(category);
           db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(rows) +
                   ") INSERT INTO transactions (account_id, date, amount_pence, category_id, memo) "
                   "SELECT " +
                   account + ", printf('2026-%02d-%02d', 1 + i % 12, 1 + i % 28), -(100 + i), " + id +
                   ", 'merge ' || i FROM n");
           // Splits on uncategorised rows, payee defaults, schedules and rules.
           for (int i = 0; i < 40; ++i) {
             const std::string k = id + "-" + std::to_string(i);
             db.exec("INSERT INTO transactions (account_id, date, amount_pence, memo) VALUES (" + account +
                     ", '2026-02-02', -1000, 'split " + k + "')");
             db.exec(
                 "INSERT INTO tx_splits (transaction_id, category_id, amount_pence) VALUES "
                 "(last_insert_rowid(), " +
                 id + ", -1000)");
             db.exec("INSERT INTO payees (name, category_id) VALUES ('Payee " + k + "', " + id + ")");
             db.exec(
                 "INSERT INTO schedules (frequency, next_date, from_account_id, amount_pence, category_id) "
                 "VALUES ('monthly', '2026-07-01', " +
                 account + ", -500, " + id + ")");
             db.exec(
                 "INSERT INTO import_rules (match_field, match_text, category_id) VALUES ('memo', 'rule " +
                 k + "', " + id + ")");
           }
         }
         // Budgets: the source's for every month of two years, the target's for
         // the first six months of 2026, which keep the target's limits.
         for (int month = 0; month < 24; ++month) {
           const std::string period = std::to_string(2025 + month / 12) + "-" + (month % 12 < 9 ? "0" : "") +
                                      std::to_string(1 + month % 12);
           db.exec("INSERT INTO budgets (category_id, period, limit_pence) VALUES (" +
                   std::to_string(MERGE_SOURCE) + ", '" + period + "', 11100)");
           if (month >= 12 && month < 18) {
             db.exec("INSERT INTO budgets (category_id, period, limit_pence) VALUES (" +
                     std::to_string(MERGE_TARGET) + ", '" + period + "', 22200)");
           }
         }
         db.exec("COMMIT");
       },
       [](Db& db, const std::string& where) {
         const auto on = [&](const char* table, std::int64_t category) {
           return count(db, (std::string("SELECT COUNT(*) FROM ") + table +
                             " WHERE category_id = " + std::to_string(category))
                                .c_str());
         };
         const bool merged =
             count(db,
                   ("SELECT COUNT(*) FROM categories WHERE id = " + std::to_string(MERGE_SOURCE)).c_str()) ==
             0;
         // Source and target rows per table before the merge, and what the
         // target holds after it (six source budgets give way to the target's).
         const struct {
           const char* table;
           std::int64_t source, target, merged;
         } expected[] = {
             {"transactions", MERGE_ROWS, MERGE_ROWS / 4, MERGE_ROWS + MERGE_ROWS / 4},
             {"tx_splits", 40, 40, 80},
             {"payees", 40, 40, 80},
             {"budgets", 24, 6, 24},
             {"schedules", 40, 40, 80},
             {"import_rules", 40, 40, 80},
         };
         for (const auto& e : expected) {
           EXPECT_EQ(on(e.table, MERGE_SOURCE), merged ? 0 : e.source) << where << ": " << e.table;
           EXPECT_EQ(on(e.table, MERGE_TARGET), merged ? e.merged : e.target) << where << ": " << e.table;
         }
         EXPECT_EQ(count(db, ("SELECT COUNT(*) FROM budgets WHERE limit_pence = 22200 AND category_id = " +
                              std::to_string(MERGE_TARGET))
                                 .c_str()),
                   6)
             << where;
         EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0) << where;
       },
       {"merge-step@1", "merge-step@2", "merge-step@3", "merge-step@4", "merge-step@5", "merge-step@6",
        "merge-step@7", "merge-step@8", "commit", "committed", "snapshot-named"}},
      {"restore",
       {"restore", "{backups}/hearthbook-20260101-000000-manual.db"},
       [](const fs::path& ledger, const fs::path&) {
         make_ledger(ledger);
         {
           auto db = hb::ledger::connect(ledger);
           (void)hb::ledger::snapshot(*db, ledger.parent_path() / "backups", "manual", "20260101-000000");
           db->exec("BEGIN");
           db->exec("CREATE TABLE filler (x BLOB)");
           for (int i = 0; i < 400; ++i) db->exec("INSERT INTO filler VALUES (randomblob(2000))");
           db->exec("INSERT INTO accounts (name, kind, is_liability) VALUES ('After', 'cash', 0)");
           db->exec("COMMIT");
         }
       },
       [](Db& db, const std::string& where) {
         const bool old = count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'filler'") == 1;
         const auto accounts = count(db, "SELECT COUNT(*) FROM accounts");
         EXPECT_EQ(accounts, old ? 8 : 7) << where;
         if (old) {
           EXPECT_EQ(count(db, "SELECT COUNT(*) FROM filler"), 400) << where;
         }
       },
       {"snapshot-copy", "snapshot-named", "restore-checked", "restore-copied", "restore-side-files-removed",
        "restore-renamed"}},
  };
  Tally tally;
  for (const auto& op : operations) run_operation(op, tally);
  std::cout << "[ crash    ] " << tally.kills << " kills survived, " << tally.finished
            << " runs finished before their kill\n";
  EXPECT_GT(tally.kills, 0);
}
