// Paged listings must show exactly what the whole listing shows, row for row
// and balance for balance, however the pages are asked for.
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ledger/error.h"
#include "ledger/pages.h"
#include "ledger/reports.h"
#include "support/fixture_ledger.h"

namespace hb::ledger {
namespace {

using test::FixtureLedger;

// Rows of the Current Account (opening £12.34) over few days so that many
// share a date, with voids, cleared rows, rows cleared and then voided, and
// a few rows of another account between them.
struct PagedLedger : FixtureLedger {
  // Seed 11 gives the same 500 rows on every run. Dates fall in months 1 to 3 on days 10 to 13,
  // only 12 dates in all, so many rows share a date.
  PagedLedger() {
    set_opening(current, 1234);
    std::mt19937 random(11);
    for (int i = 0; i < 500; ++i) {
      // Every ninth row (i = 0, 9, 18, ...) goes to cash instead of the current account, so the
      // register has to skip rows of another account.
      const std::int64_t account = i % 9 == 0 ? cash : current;
      const std::string date =
          "2026-0" + std::to_string(1 + random() % 3) + "-1" + std::to_string(random() % 4);
      // Amounts range from -9000 to 10999 pence. A zero is replaced by 1, so every row moves the
      // balance.
      const auto amount = static_cast<std::int64_t>(random() % 20000) - 9000;
      const std::int64_t id =
          raw_row(account, date, amount == 0 ? 1 : amount, random() % 7 == 0 ? "void" : "normal");
      SQLite::Statement clear(
          **this, "UPDATE transactions SET cleared = ?, category_id = ?, payee_id = ? WHERE id = ?");
      // About a third of rows are cleared, and void rows can be among them, so the cleared filter
      // and the void filter both act.
      clear.bind(1, static_cast<int>(random() % 3 == 0));
      clear.bind(2, i % 4 == 0 ? groceries : salary);
      clear.bind(3, tesco);
      clear.bind(4, id);
      clear.exec();
    }
  }

  // The whole register, newest first, after the view's filters.
  std::vector<RegisterRow> whole(const RegisterView& view) {
    // account_register is reversed to get newest first. The filters run after the balances were
    // computed over every row, so a page must show those balances, not sums over only the rows it
    // shows.
    auto all = account_register(**this, view.account_id);
    std::reverse(all.begin(), all.end());
    std::erase_if(all, [&](const RegisterRow& r) {
      return (view.hide_voided && r.is_void()) || (view.unreconciled_only && r.cleared);
    });
    return all;
  }
};

void expect_same(const RegisterRow& got, const RegisterRow& want, std::int64_t position) {
  EXPECT_EQ(got.id, want.id) << "position " << position;
  EXPECT_EQ(got.running_balance_pence, want.running_balance_pence) << "position " << position;
  EXPECT_EQ(got.date, want.date);
  EXPECT_EQ(got.payee_name, want.payee_name);
  EXPECT_EQ(got.category_name, want.category_name);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.cleared, want.cleared);
}

TEST(RegisterPages, EveryPositionMatchesTheWholeRegisterHoweverThePagesAreRead) {
  PagedLedger l;
  // All four combinations of the two filters are checked against the same seeded ledger.
  for (const bool hide_voided : {false, true}) {
    for (const bool unreconciled_only : {false, true}) {
      const RegisterView view{l.current, hide_voided, unreconciled_only};
      const auto want = l.whole(view);
      ASSERT_GT(want.size(), 100u);
      // Forwards in pages of 37, then backwards one row at a time, then jumps.
      RegisterPages pages(*l, view);
      ASSERT_EQ(pages.count(), static_cast<std::int64_t>(want.size()));
      // A page of 37 does not divide the row count evenly, so the last forward read returns a
      // short page.
      for (std::int64_t first = 0; first < pages.count(); first += 37) {
        const auto got = pages.rows(first, 37);
        for (std::size_t i = 0; i < got.size(); ++i) expect_same(got[i], want[first + i], first + i);
      }
      // Stepping back by 5 from the last position reads single rows in the reverse of the order in
      // which they were stored.
      for (std::int64_t p = pages.count() - 1; p >= 0; p -= 5)
        expect_same(pages.rows(p, 1).at(0), want[p], p);
      // A fresh object makes the jumps start without anything left over from the sequential reads
      // above.
      RegisterPages fresh(*l, view);
      for (const std::int64_t p :
           {std::int64_t{200}, std::int64_t{3}, pages.count() - 1, std::int64_t{150}}) {
        const auto got = fresh.rows(p, 10);
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 0; i < got.size(); ++i) expect_same(got[i], want[p + i], p + i);
      }
      // Reading at count() returns nothing, and reading 5 from count() - 2 returns only the 2 rows
      // that remain.
      EXPECT_TRUE(fresh.rows(pages.count(), 5).empty());
      EXPECT_EQ(fresh.rows(pages.count() - 2, 5).size(), 2u);
      // Positions past the end are dropped from ids_at instead of raising an error.
      EXPECT_EQ(fresh.ids_at({0, 2, 100000}), (std::vector<std::int64_t>{want[0].id, want[2].id}));
    }
  }
}

TEST(RegisterPages, RefusesAMissingAccountAndABalancePast64Bits) {
  PagedLedger l;
  // Building pages for a missing account fails with this exact message.
  EXPECT_EQ(test::error_of([&] { RegisterPages(*l, {999}); }), "no account with id 999");
  // Two rows of 5e18 sum past the int64 maximum of about 9.22e18, so the running balance overflows
  // and building the pages must throw.
  const std::int64_t huge = 5'000'000'000'000'000'000;
  l.raw_row(l.savings, "2026-01-01", huge);
  l.raw_row(l.savings, "2026-01-02", huge);
  EXPECT_EQ(test::error_of([&] { RegisterPages(*l, {l.savings}); }), TOTAL_TOO_LARGE);
}

// For each filter, pages of 50 read in order must equal the whole report. Fresh objects jumping
// straight to the last and middle rows must also match.
TEST(TransactionPages, PagesMatchTheWholeReportForEachFilter) {
  PagedLedger l;
  const std::vector<reports::TransactionFilter> filters = {
      {},
      {.include_void = true},
      {.start = "2026-02-01", .end = "2026-02-28"},
      {.account_id = l.cash},
      {.category_id = l.groceries, .include_void = true},
  };
  for (const auto& filter : filters) {
    const auto want = reports::transactions(*l, filter);
    TransactionPages pages(*l, filter);
    ASSERT_EQ(pages.count(), static_cast<std::int64_t>(want.size()));
    std::vector<reports::ReportTransaction> got;
    for (std::int64_t first = 0; first < pages.count(); first += 50) {
      for (auto& row : pages.rows(first, 50)) got.push_back(std::move(row));
    }
    // Whole report rows are compared field for field through their equality operator, not only by
    // id.
    EXPECT_EQ(got, want);
    if (!want.empty()) {
      TransactionPages jumped(*l, filter);
      const auto last = pages.count() - 1;
      EXPECT_EQ(jumped.rows(last, 3).at(0), want[last]);
      EXPECT_EQ(jumped.rows(last / 2, 1).at(0), want[last / 2]);
    }
  }
}

}  // namespace
}  // namespace hb::ledger
