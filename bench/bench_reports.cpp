// Report queries on a 100,000-transaction ledger, against a single scan of the
// transactions table measured in the same run. "x_scan" is the report's time
// divided by the scan's: net worth must stay a small multiple of it.
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "ledger/db.h"
#include "ledger/reports.h"
#include "ledger/seed.h"

namespace {

using hb::ledger::Db;
constexpr int kTransactions = 100000;

// A ledger of starter accounts and categories with rows spread over ten
// years: categorised and not, a few split, a few void, some transfer pairs.
class SyntheticLedger {
 public:
  SyntheticLedger() {
    folder_ = std::filesystem::temp_directory_path() / ("hb-bench-reports-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    db_ = hb::ledger::connect(folder_ / "hearthbook.db");
    hb::ledger::migrate(*db_);
    hb::ledger::seed_defaults(*db_);
    fill();
  }
  ~SyntheticLedger() {
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Db& db() { return *db_; }

 private:
  void fill() {
    std::mt19937 random(7);
    SQLite::Transaction tx(*db_);
    SQLite::Statement row(
        *db_,
        "INSERT INTO transactions (account_id, date, amount_pence, category_id, status, transfer_id) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    SQLite::Statement leg(*db_, "UPDATE transactions SET transfer_id = ? WHERE id = ?");
    SQLite::Statement part(
        *db_, "INSERT INTO tx_splits (transaction_id, category_id, amount_pence) VALUES (?, ?, ?)");
    const int accounts = db_->execAndGet("SELECT COUNT(*) FROM accounts").getInt();
    const int categories = db_->execAndGet("SELECT COUNT(*) FROM categories").getInt();
    for (int i = 0; i < kTransactions; ++i) {
      const int day = static_cast<int>(random() % 3650);
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2016 + day / 365, 1 + day % 365 / 31 % 12,
                    1 + day % 28);
      const hb::Pence amount = static_cast<hb::Pence>(random() % 20000) - 12000;
      row.reset();
      row.clearBindings();
      row.bind(1, 1 + static_cast<int>(random() % accounts));
      row.bind(2, date);
      row.bind(3, amount == 0 ? 1 : amount);
      const bool split = i % 50 == 0;
      if (!split && i % 3 != 0) row.bind(4, 1 + static_cast<int>(random() % categories));
      row.bind(5, i % 40 == 0 ? "void" : "normal");
      row.exec();
      const auto id = db_->getLastInsertRowid();
      if (i % 25 == 1 || i % 25 == 2) {  // a canonical leg, then its mirror
        leg.reset();
        leg.bind(1, i % 25 == 1 ? id : id - 1);
        leg.bind(2, id);
        leg.exec();
      }
      if (split) {
        part.reset();
        part.bind(1, id);
        part.bind(2, 1 + static_cast<int>(random() % categories));
        part.bind(3, amount == 0 ? 1 : amount);
        part.exec();
      }
    }
    tx.commit();
  }

  std::filesystem::path folder_;
  std::unique_ptr<Db> db_;
};

SyntheticLedger& ledger() {
  static SyntheticLedger instance;
  return instance;
}

// The baseline: one pass over every row.
hb::Pence scan(Db& db) {
  return db.execAndGet("SELECT COALESCE(SUM(amount_pence), 0) FROM transactions WHERE status = 'normal'")
      .getInt64();
}

double seconds_per_scan(Db& db) {
  constexpr int runs = 5;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) benchmark::DoNotOptimize(scan(db));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

template <typename Report>
void run_against_scan(benchmark::State& state, Report report) {
  Db& db = ledger().db();
  const double baseline = seconds_per_scan(db);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(report(db));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_scan"] = total / static_cast<double>(state.iterations()) / baseline;
}

void BM_Scan(benchmark::State& state) {
  Db& db = ledger().db();
  for (auto _ : state) benchmark::DoNotOptimize(scan(db));
}

void BM_NetWorthSeries(benchmark::State& state) {
  run_against_scan(state, [](Db& db) { return hb::ledger::reports::net_worth_series(db); });
}

void BM_MonthlyIncomeExpense(benchmark::State& state) {
  run_against_scan(state, [](Db& db) { return hb::ledger::reports::monthly_income_expense(db); });
}

void BM_CategoryBreakdown(benchmark::State& state) {
  run_against_scan(state, [](Db& db) { return hb::ledger::reports::category_breakdown(db); });
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetWorthSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthlyIncomeExpense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryBreakdown)->Unit(benchmark::kMillisecond);

}  // namespace
