// How long the Register takes to rebuild on an account of 20,000 rows: the
// raw SQL query for the same rows (the floor), the pane built from the ledger,
// the window realised from a ready pane (the window's own cost), and the whole
// rebuild. "x_query" is the pane's time over the floor's, measured in the
// same run; the target is a pane within 3 times the floor, plus the window.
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
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/db.h"
#include "ui/screens/register.h"
#include "ui/theme.h"

namespace {

using hb::ledger::Db;
constexpr int kRows = 20000;
constexpr const char* kAccount = "Everyday Current";

class RegisterLedger {
 public:
  RegisterLedger() {
    folder_ = std::filesystem::temp_directory_path() / ("hb-bench-register-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    db_ = hb::ledger::connect(folder_ / "hearthbook.db");
    hb::ledger::migrate(*db_);
    account_ = hb::ledger::create_account(*db_, kAccount, {.kind = "current", .opening_pence = 150000});
    const auto other = hb::ledger::create_account(*db_, "Other", {.kind = "savings"});

    SQLite::Transaction tx(*db_);
    std::vector<std::int64_t> payees, categories;
    for (int i = 0; i < 40; ++i) {
      SQLite::Statement p(*db_, "INSERT INTO payees (name) VALUES (?)");
      p.bind(1, "Payee " + std::to_string(i));
      p.exec();
      payees.push_back(db_->getLastInsertRowid());
      SQLite::Statement c(*db_, "INSERT INTO categories (name, kind) VALUES (?, 'expense')");
      c.bind(1, "Category " + std::to_string(i));
      c.exec();
      categories.push_back(db_->getLastInsertRowid());
    }
    std::mt19937 random(7);
    SQLite::Statement row(
        *db_,
        "INSERT INTO transactions (account_id, date, amount_pence, payee_id, category_id, memo, "
        "status, cleared) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kRows; ++i) {
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2010 + i / 1500, 1 + static_cast<int>(random() % 12),
                    1 + static_cast<int>(random() % 28));
      row.bind(1, i % 50 == 0 ? other : account_);
      row.bind(2, date);
      row.bind(3, static_cast<std::int64_t>(random() % 20000) - 12000);
      if (i % 3 == 0)
        row.bind(4);
      else
        row.bind(4, payees[random() % payees.size()]);
      if (i % 5 == 0)
        row.bind(5);
      else
        row.bind(5, categories[random() % categories.size()]);
      row.bind(6, "memo " + std::to_string(i));
      row.bind(7, random() % 40 == 0 ? "void" : "normal");
      row.bind(8, static_cast<int>(random() % 2));
      row.exec();
      row.reset();
    }
    tx.commit();
  }
  ~RegisterLedger() {
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Db& db() { return *db_; }
  std::int64_t account() const { return account_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Db> db_;
  std::int64_t account_ = 0;
};

RegisterLedger& ledger() {
  static RegisterLedger instance;
  return instance;
}

using hb::bench::app;
using hb::bench::seconds_per;

// The floor: the one query the register rests on, every row stepped and read.
std::size_t raw_register_query(Db& db, std::int64_t account) {
  SQLite::Statement st(
      db,
      "SELECT t.id, t.date, t.amount_pence, t.status, t.cleared, t.transfer_id, t.memo, "
      "p.name AS payee_name, c.name AS category_name FROM transactions t "
      "LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN categories c ON c.id = t.category_id "
      "WHERE t.account_id = ? ORDER BY t.date, t.id");
  st.bind(1, account);
  std::size_t bytes = 0;
  while (st.executeStep()) {
    for (int i = 0; i < st.getColumnCount(); ++i) bytes += st.getColumn(i).getString().size();
  }
  return bytes;
}

void BM_RegisterQuery(benchmark::State& state) {
  RegisterLedger& l = ledger();
  for (auto _ : state) benchmark::DoNotOptimize(raw_register_query(l.db(), l.account()));
}
BENCHMARK(BM_RegisterQuery)->Unit(benchmark::kMillisecond);

void BM_RegisterPane(benchmark::State& state) {
  RegisterLedger& l = ledger();
  const std::optional<std::string> account = kAccount;
  for (auto _ : state) benchmark::DoNotOptimize(hb::ui::register_pane(l.db(), account, false, false));
  const double query = seconds_per([&] { (void)raw_register_query(l.db(), l.account()); }, 5);
  const double pane = seconds_per([&] { (void)hb::ui::register_pane(l.db(), account, false, false); }, 5);
  state.counters["x_query"] = pane / query;
}
BENCHMARK(BM_RegisterPane)->Unit(benchmark::kMillisecond);

// The window realised from a ready pane, without the ledger: the fixed cost.
void BM_RegisterWindowRealise(benchmark::State& state) {
  (void)app();
  const hb::gui::Layout pane = hb::ui::register_pane(ledger().db(), std::string(kAccount), false, false);
  for (auto _ : state) {
    hb::gui::Window window(pane, {.title = "bench", .show = false});
    benchmark::DoNotOptimize(window.natural_size());
  }
}
BENCHMARK(BM_RegisterWindowRealise)->Unit(benchmark::kMillisecond);

// What the user waits for after an action on the Register: pane and window.
void BM_RegisterRebuild(benchmark::State& state) {
  (void)app();
  RegisterLedger& l = ledger();
  for (auto _ : state) {
    hb::gui::Window window(hb::ui::register_pane(l.db(), std::string(kAccount), false, false),
                           {.title = "bench", .show = false});
    benchmark::DoNotOptimize(window.natural_size());
  }
  const double query = seconds_per([&] { (void)raw_register_query(l.db(), l.account()); }, 5);
  state.counters["rows"] =
      static_cast<double>(hb::ui::register_ids(l.db(), std::string(kAccount), false).size());
  state.counters["query_ms"] = query * 1000;
}
BENCHMARK(BM_RegisterRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
