// How long the Home screen takes to rebuild after an action: the pane's
// ledger queries, then the window realised from it, on a ledger of 30 live
// accounts and 100,000 transactions. "x_query" compares the pane with the one
// grouped balance query it rests on, measured in the same run.
#ifdef HB_BENCH_UI
#include "bench_qt.h"
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/db.h"
#include "ui/home.h"
#include "ui/theme.h"

namespace {

using hb::ledger::Db;
constexpr int kAccounts = 30;
constexpr int kTransactions = 100000;

class HomeLedger {
 public:
  HomeLedger() {
    // The folder name carries the process id, so two benchmark processes started at once each
    // build and later delete their own ledger.
    folder_ = std::filesystem::temp_directory_path() / ("hb-bench-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    db_ = hb::ledger::connect(folder_ / "hearthbook.db");
    hb::ledger::migrate(*db_);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kAccounts; ++i) {
      // Every fourth account (i = 3, 7, …, 27) is a credit liability, 7 of the 30; opening
      // balances rise by 1000 pence per account, from 0 for account 0 to 29,000 for account 29.
      const bool owed = i % 4 == 3;
      ids.push_back(hb::ledger::create_account(
          *db_, "Account " + std::to_string(i),
          {.kind = owed ? "credit" : "current", .is_liability = owed, .opening_pence = 1000 * i}));
    }
    // A fixed seed makes every run insert the same 100,000 rows, so timings from separate runs are
    // measured on identical data.
    std::mt19937 random(11);
    // All inserts share one transaction; without it each of the 100,000 inserts would commit on
    // its own and building the ledger would take far longer.
    SQLite::Transaction tx(*db_);
    SQLite::Statement row(
        *db_, "INSERT INTO transactions (account_id, date, amount_pence, status) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < kTransactions; ++i) {
      char date[16];
      // Days stop at 28 so every month gives a valid date.
      std::snprintf(date, sizeof date, "2025-%02d-%02d", 1 + static_cast<int>(random() % 12),
                    1 + static_cast<int>(random() % 28));
      row.bind(1, ids[random() % ids.size()]);
      row.bind(2, date);
      // random() % 20000 gives 0 to 19,999, so amounts run from -10,000 to 9,999 pence.
      row.bind(3, static_cast<std::int64_t>(random() % 20000) - 10000);
      // About one row in 50 is void, so the balance queries have rows to leave out.
      row.bind(4, random() % 50 == 0 ? "void" : "normal");
      row.exec();
      // reset lets the one prepared statement be executed again with the next row's bindings.
      row.reset();
    }
    tx.commit();
  }
  ~HomeLedger() {
    // The connection is closed before the folder is removed; the error_code form keeps a failed
    // removal from throwing out of the destructor.
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Db& db() { return *db_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Db> db_;
};

// Built on the first call and shared by the Home benchmarks below; each calls it before its timed
// loop, so building the ledger is never timed.
HomeLedger& ledger() {
  static HomeLedger instance;
  return instance;
}

using hb::bench::app;
using hb::bench::seconds_per;

void BM_HomeBalanceQuery(benchmark::State& state) {
  Db& db = ledger().db();
  for (auto _ : state) benchmark::DoNotOptimize(hb::ledger::balance_map(db));
}
BENCHMARK(BM_HomeBalanceQuery)->Unit(benchmark::kMillisecond);

void BM_HomePane(benchmark::State& state) {
  Db& db = ledger().db();
  // Both figures are 5-run averages from this run; for example a pane at 12 ms over a query at 4
  // ms gives an x_query of 3.
  const double query = seconds_per([&] { (void)hb::ledger::balance_map(db); }, 5);
  for (auto _ : state) benchmark::DoNotOptimize(hb::ui::home::layout(db));
  const double pane = seconds_per([&] { (void)hb::ui::home::layout(db); }, 5);
  state.counters["x_query"] = pane / query;
}
BENCHMARK(BM_HomePane)->Unit(benchmark::kMillisecond);

// The pane realised as widgets, without the ledger: the window's own cost.
void BM_HomeWindowRealise(benchmark::State& state) {
  (void)app();
  // The pane is built once outside the loop so the loop times only turning it into widgets.
  const hb::gui::Layout pane = hb::ui::home::layout(ledger().db());
  for (auto _ : state) {
    hb::gui::Window window(pane, {.title = "bench", .show = false});
    benchmark::DoNotOptimize(window.natural_size());
  }
}
BENCHMARK(BM_HomeWindowRealise)->Unit(benchmark::kMillisecond);

// The common case: the starter chart with a few hundred rows, pane and window together.
void BM_HomeRebuildSmallLedger(benchmark::State& state) {
  (void)app();
  // Static, so the path is computed once; the folder is created again on each call and removed at
  // the end.
  static const auto folder =
      std::filesystem::temp_directory_path() / ("hb-bench-home-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto db = hb::ledger::connect(folder / "hearthbook.db");
  hb::ledger::migrate(*db);
  // Seven accounts with default options; the rows below cycle account_id through 1 to 7.
  for (int i = 0; i < 7; ++i) (void)hb::ledger::create_account(*db, "Account " + std::to_string(i));
  {
    SQLite::Transaction tx(*db);
    SQLite::Statement row(
        *db, "INSERT INTO transactions (account_id, date, amount_pence) VALUES (?, '2025-06-01', ?)");
    for (int i = 0; i < 500; ++i) {
      row.bind(1, 1 + i % 7);
      // Amounts step by 100 pence from -20,000 (i = 0) to 29,900 (i = 499).
      row.bind(2, 100 * i - 20000);
      row.exec();
      row.reset();
    }
    tx.commit();
  }
  for (auto _ : state) {
    hb::gui::Window window(hb::ui::home::layout(*db), {.title = "bench", .show = false});
    benchmark::DoNotOptimize(window.natural_size());
  }
  // The connection is closed before its folder is deleted.
  db.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_HomeRebuildSmallLedger)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
