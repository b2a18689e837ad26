// Every listing of rows names a sub-category under its parent, as the
// drop-downs do, so "Takeaways" under "Eating out" never reads as a
// top-level category, and a sub-category sharing a top-level name stays apart.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/pages.h"
#include "ledger/reconcile.h"
#include "ledger/reports.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"

namespace hb::ledger {
namespace {

// This label is built from the parent name, the '›' separator and the child name, and every reader
// below must return it.
const std::string HOME_FUEL = "Household \u203A Fuel";

// Members initialise in declaration order, so home_fuel exists before row books -4500 pence on
// 2026-03-10 against it. Each reader then sees this row first.
struct LabelsInLists : ::testing::Test {
  test::FixtureLedger l;
  std::int64_t fuel = l.id_of("categories", "Fuel");
  std::int64_t home_fuel = create_category(*l, "Fuel", "expense", {.parent_id = l.household});
  std::int64_t row = add_transaction(*l, l.current, "2026-03-10", -4500, {.category_id = home_fuel});
};

TEST_F(LabelsInLists, EveryReaderOfRowsShowsTheParent) {
  // Each reader is a different query over the same row. Each must return the full label, not the
  // bare 'Fuel' that the top-level category also uses.
  const std::vector<std::pair<std::string, std::function<std::string()>>> readers = {
      {"account register", [&] { return *account_register(*l, l.current).at(0).category_name; }},
      {"register pages",
       [&] { return *RegisterPages(*l, {.account_id = l.current}).rows(0, 1).at(0).category_name; }},
      {"recent transactions", [&] { return *recent_transactions(*l).at(0).category_name; }},
      {"uncleared rows", [&] { return *uncleared_rows(*l, l.current).at(0).category_name; }},
      {"report transactions", [&] { return std::string(*reports::transactions(*l).at(0).category_name); }},
      {"report pages", [&] { return std::string(*TransactionPages(*l, {}).rows(0, 1).at(0).category_name); }},
      {"search", [&] { return reports::search(*l, "fuel").at(0).category; }},
  };
  for (const auto& [name, read] : readers) EXPECT_EQ(read(), HOME_FUEL) << name;
}

TEST_F(LabelsInLists, SpendingKeepsTheSubCategoryApartFromTheSameNamedTopLevel) {
  (void)add_transaction(*l, l.current, "2026-03-11", -1000, {.category_id = fuel});
  // The breakdown keeps a line per label, so the 4500 under the sub-category and the 1000 under
  // the top-level Fuel are not summed together. The expected order puts the 4500 line first.
  const auto lines = reports::category_breakdown(*l, "expense");
  const std::vector<reports::CategoryAmount> expected = {{HOME_FUEL, 4500}, {"Fuel", 1000}};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace hb::ledger
