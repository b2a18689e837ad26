// A report over one month reads that month's rows, not the whole ledger: on a
// large household the difference is thousands of pages against a few dozen.
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "ledger/reports.h"
#include "support/reports_fixture.h"

namespace hb::ledger::reports {
namespace {

using ReportReads = test::ReportsLedger;

// Pages read from the file by `query` on a connection of its own, whose cache
// starts empty.
int pages_read(const std::filesystem::path& file, const std::function<void(Db&)>& query) {
  Db db(file, SQLite::OPEN_READONLY);
  query(db);
  int misses = 0, highest = 0;
  sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
  return misses;
}

TEST_F(ReportReads, AOneMonthWindowReadsOnlyItsMonth) {
  {
    // Five years of rows with memos long enough to spread over many pages.
    SQLite::Transaction tx(db);
    const std::string memo(120, 'm');
    for (int month = 0; month < 60; ++month) {
      const std::string date = std::to_string(2020 + month / 12) + "-" + (month % 12 < 9 ? "0" : "") +
                               std::to_string(month % 12 + 1) + "-15";
      for (int i = 0; i < 60; ++i) add(current, date, -100 - i, i % 2 ? "Groceries" : "Salary", memo);
    }
    budget("Groceries", "2024-06", 10000);
    tx.commit();
  }
  const DateWindow month{"2024-06-01", "2024-06-30"};
  const int whole = pages_read(temp.path, [](Db& d) { (void)income_vs_expense(d); });
  const struct {
    const char* report;
    std::function<void(Db&)> run;
  } cases[] = {
      {"income vs expense", [&](Db& d) { (void)income_vs_expense(d, month); }},
      {"by month", [&](Db& d) { (void)monthly_income_expense(d, month); }},
      {"spending by category", [&](Db& d) { (void)category_breakdown(d, "expense", month); }},
      {"budget vs actual", [](Db& d) { (void)budget_vs_actual(d, "2024-06"); }},
      {"from a date on",
       [](Db& d) {
         (void)income_vs_expense(d, {"2025-10-01", std::nullopt});
       }},
  };
  for (const auto& c : cases) {
    const int read = pages_read(temp.path, c.run);
    EXPECT_LT(read * 5, whole) << c.report << " read " << read << " pages, the whole ledger " << whole;
  }
  // And the figures are the window's: Groceries rows are the odd ones, Salary the even.
  EXPECT_EQ(income_vs_expense(db, month), (IncomeExpense{-(3000 + 870), 3000 + 900, -(3870 + 3900)}));
  const auto budgets = budget_vs_actual(db, "2024-06");
  ASSERT_EQ(budgets.size(), 1u);
  EXPECT_EQ(budgets[0].actual_pence, 3900);
}

}  // namespace
}  // namespace hb::ledger::reports
