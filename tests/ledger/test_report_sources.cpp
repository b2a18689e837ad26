// The transactions behind a report's figure: for each traced row the listed
// lines add up to the figure shown, split parts counted as the reports count
// them, void rows and rows outside the period left out.
#include <gtest/gtest.h>

#include "ledger/report_charts.h"
#include "ledger/report_sources.h"
#include "ledger/tags.h"
#include "ledger/tax_gift_aid.h"
#include "ledger/transfers.h"
#include "support/household_fixture.h"

namespace hb::ledger::reports {
namespace {

using Sources = test::HouseholdLedger;

// Keeps the listed lines' transaction ids in their order.
std::vector<std::int64_t> ids_of(const FigureSource& source) {
  std::vector<std::int64_t> ids;
  for (const auto& line : source.lines) ids.push_back(line.transaction_id);
  return ids;
}

// The row of the tax-year summary with that section and item.
std::size_t summary_row(Db& db, const std::string& period, const std::string& section,
                        const std::string& item) {
  // Finds a line by its section and item rather than by position, so the test holds even if the
  // summary's line order changes.
  const auto plan = report_figures(db, "Tax-year summary", period);
  // std::get throws if this report's rows are not tax summary lines.
  const auto& lines = std::get<std::vector<TaxSummaryLine>>(plan.rows);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].section == section && lines[i].item == item) return i;
  }
  // A missing line throws, so a test cannot trace the wrong row without failing.
  throw std::runtime_error("no line " + section + " / " + item);
}

TEST_F(Sources, EachTaxSummaryFigureListsTheRowsItIsTheSumOf) {
  const auto joint = held_by("Joint saver", {alice, bob});
  const auto alices = held_by("Alice current", {alice});
  const auto cash_isa = isa("Alice Cash ISA", "cash", alice);
  // 2025-04-06 is the first day of the 2025/26 tax year, so this row is inside it.
  const auto j1 = add(joint, "2025-04-06", 1001, "Interest");
  // Only the interest part of a split row counts, and is listed as that part.
  const auto j2 = add_split(joint, "2025-09-30", 10000, {{"Interest", 250}, {"Salary", 9750}});
  const auto gone = add(joint, "2025-10-01", 7777, "Interest");
  (void)apply_void_many(db, std::vector<std::int64_t>{gone});
  add(joint, "2025-04-05", 5000, "Interest");  // the year before
  add(joint, "2026-04-06", 5000, "Interest");  // the year after
  // The last day of the tax year. Salary income is 9750 from the split plus 250001 from this row,
  // which is 259751.
  const auto salary = add(current, "2026-04-05", 250001, "Salary");
  const auto donation = add(alices, "2025-12-01", -4000, "Gifts & charity");
  write_gift_aid_tags(db, donation, true, "Shelter");
  // The card is given no holder here, so this donation goes on the "Not assigned" line.
  const auto card_gift = add(card, "2026-01-10", 1234, "Gifts & charity");  // a charge on the card
  write_gift_aid_tags(db, card_gift, true, "Oxfam");
  // Money paid into the ISA is traced to the mirror leg, the row on the ISA account.
  const auto paid_in = make_transfer(db, current, cash_isa, "2025-05-01", 300000).mirror_id;

  struct Case {
    std::string section, item;
    Pence figure;
    std::vector<std::int64_t> ids;
  };
  for (const Case& c : std::vector<Case>{
           {"Interest", "Joint saver", 1251, {j1, j2}},
           {"Income", "Salary", 259751, {j2, salary}},
           {"Gift Aid", "Not assigned \u2014 donations", 1234, {card_gift}},
           {"Gift Aid", "Alice \u2014 donations", 4000, {donation}},
           {"ISA subscriptions", "Alice \u2014 Cash ISA (Alice Cash ISA)", 300000, {paid_in}},
       }) {
    // Labels any failure with the line being checked.
    SCOPED_TRACE(c.section + " / " + c.item);
    const auto source =
        figure_source(db, "Tax-year summary", "2025/26", summary_row(db, "2025/26", c.section, c.item));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->figure, c.figure);
    // The total of the listed lines must match the figure shown.
    EXPECT_EQ(source->total, c.figure);
    // In these cases the lines come in date order, for example j1 (04-06) before j2 (09-30).
    EXPECT_EQ(ids_of(*source), c.ids);
  }
  const auto split =
      figure_source(db, "Tax-year summary", "2025/26", summary_row(db, "2025/26", "Interest", "Joint saver"));
  // The split row is listed with its interest part of 250, not its full 10000.
  EXPECT_EQ(split->lines[1].amount, 250);
  EXPECT_EQ(split->lines[1].category, "Interest");

  // A figure worked out from others has no rows of its own; nor has a row past the end.
  EXPECT_FALSE(figure_source(db, "Tax-year summary", "2025/26",
                             summary_row(db, "2025/26", "Gift Aid", "Alice \u2014 gross value")));
  EXPECT_FALSE(figure_source(db, "Tax-year summary", "2025/26", 100000));
  // Net worth is taken from no particular rows, so it gives no source.
  EXPECT_FALSE(figure_source(db, "Net worth", "", 0));
}

TEST_F(Sources, SpendingAndMonthRowsAddUpInTheReportsOwnSense) {
  const auto shop = add(current, "2026-03-05", -2000, "Groceries");
  // A positive amount on the card is money spent, so it adds 1500 to Groceries.
  const auto charge = add(card, "2026-03-06", 1500, "Groceries");  // money out on the card
  const auto refund = add(current, "2026-03-07", 300, "Groceries");
  // Only the -1000 Groceries part counts here; the -4000 goes to Eating out.
  const auto mixed = add_split(current, "2026-03-08", -5000, {{"Groceries", -1000}, {"Eating out", -4000}});
  const auto gone = add(current, "2026-03-09", -9999, "Groceries");
  (void)apply_void_many(db, std::vector<std::int64_t>{gone});
  add(current, "2026-04-01", -700, "Groceries");  // outside March
  const auto pay = add(current, "2026-03-01", 100000, "Salary");

  const auto spend = report_figures(db, "Spending by category", "2026-03");
  const auto& categories = std::get<std::vector<CategoryAmount>>(spend.rows);
  // Finds the Groceries row by name, because its index depends on how the breakdown is ordered.
  const auto at = std::find_if(categories.begin(), categories.end(),
                               [](const CategoryAmount& c) { return c.name == "Groceries"; });
  ASSERT_NE(at, categories.end());
  const auto groceries =
      figure_source(db, "Spending by category", "2026-03", static_cast<std::size_t>(at - categories.begin()));
  ASSERT_TRUE(groceries.has_value());
  // The shop, the card charge, the refund (subtracted) and the split part: 2000 + 1500 - 300 +
  // 1000 = 4200.
  EXPECT_EQ(groceries->figure, 2000 + 1500 - 300 + 1000);
  EXPECT_EQ(groceries->total, *groceries->figure);
  EXPECT_EQ(ids_of(*groceries), (std::vector<std::int64_t>{shop, charge, refund, mixed}));

  // Row 0 of the income-vs-expense report for 2026-03 is March itself.
  const auto month = figure_source(db, "Income vs expense", "2026-03", 0);
  ASSERT_TRUE(month.has_value());
  // The net is 100000 - 2000 - 1500 + 300 - 5000 = 91800. The card charge counts as money out, and
  // the voided and April rows are left out.
  EXPECT_EQ(month->figure, 100000 - 2000 - 1500 + 300 - 5000);
  EXPECT_EQ(month->total, *month->figure);
  // Pay on 03-01 is the earliest March row, so it is listed first.
  EXPECT_EQ(month->lines.front().transaction_id, pay);

  const std::string text = figure_source_text(*groceries);
  // 4200 pence shows as £42.00 across the four traced rows.
  EXPECT_NE(text.find("Total of 4 transactions: \u00a342.00"), std::string::npos) << text;
  EXPECT_EQ(text.find("The figure is"), std::string::npos) << "said only when the two differ";
}

}  // namespace
}  // namespace hb::ledger::reports
