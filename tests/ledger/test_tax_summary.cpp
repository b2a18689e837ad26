// The tax-year summary: one household's year, each figure checked by hand and
// traced to its rows; the same plan through the report table and CSV.
#include <gtest/gtest.h>

#include "ledger/categories.h"
#include "ledger/report_charts.h"
#include "ledger/report_table.h"
#include "ledger/tags.h"
#include "ledger/tax_gift_aid.h"
#include "ledger/tax_summary.h"
#include "support/household_fixture.h"

namespace hb::ledger {
namespace {

using Summary = test::HouseholdLedger;

// Matches section and item together and throws naming both, so a failed lookup says what was
// missing.
const TaxSummaryLine& line(const TaxSummary& s, const std::string& section, const std::string& item) {
  for (const auto& l : s.lines) {
    if (l.section == section && l.item == item) return l;
  }
  throw std::runtime_error("no line " + section + " / " + item);
}

// Salary counts only from 2025-04-06 to 2026-04-05, giving 250000 + 250001. Total income adds
// taxable interest, ISA interest and dividends alike.
TEST_F(Summary, AYearOfTheHouseholdAddsUpToThePennyAndEachFigureNamesItsRows) {
  (void)create_category(db, "Dividends", "income");
  const auto joint = held_by("Joint saver", {alice, bob});
  const auto cash_isa = isa("Alice Cash ISA", "cash", alice);
  const auto shares = isa("Bob S&S ISA", "stocks_shares", bob);
  const auto alices = held_by("Alice current", {alice});

  add(current, "2025-04-05", 999999, "Salary");  // the year before
  add(current, "2025-04-06", 250000, "Salary");
  add(current, "2026-04-05", 250001, "Salary");
  const auto j1 = add(joint, "2025-09-30", 1001, "Interest");
  add(cash_isa, "2025-09-30", 500, "Interest");
  const auto d1 = add(shares, "2025-10-01", 4000, "Dividends");
  // The subscription is traced to the mirror leg, the one landing in the ISA. The allowance left
  // is 1700000 after its 300000.
  const auto s1 = make_transfer(db, current, cash_isa, "2025-05-01", 300000).mirror_id;
  const auto donation = add(alices, "2025-12-01", -4000, "Gifts & charity");
  write_gift_aid_tags(db, donation, true, "Shelter");
  const auto gift = add(current, "2026-01-01", -50000, "Gifts & charity", "Birthday");
  write_gift_tags(db, gift, true, {.exemption = "Annual Exemption"});

  const TaxSummary s = tax_summary(db, 2025);
  EXPECT_EQ(s.title, "2025/26 (6 April 2025 \u2013 5 April 2026)");
  EXPECT_EQ(line(s, "Income", "Salary").amount, 500001);
  EXPECT_EQ(line(s, "Income", "Salary").category_id, get_category_id_by_name(db, "Salary"));
  EXPECT_EQ(line(s, "Income", "Total income").amount, 500001 + 1001 + 500 + 4000);
  EXPECT_EQ(line(s, "Interest", "Joint saver").transaction_ids, std::vector<std::int64_t>{j1});
  EXPECT_EQ(line(s, "Interest", "Taxable, all accounts").amount, 1001);
  EXPECT_EQ(line(s, "Interest", "In ISAs, all accounts").amount, 500);
  EXPECT_EQ(line(s, "Dividends", "Bob S&S ISA").transaction_ids, std::vector<std::int64_t>{d1});
  EXPECT_EQ(line(s, "Dividends", "In ISAs, all accounts").amount, 4000);
  EXPECT_EQ(line(s, "ISA subscriptions", "Alice \u2014 Cash ISA (Alice Cash ISA)").transaction_ids,
            std::vector<std::int64_t>{s1});
  EXPECT_EQ(line(s, "ISA allowance", "Alice \u2014 allowance left").amount, 1700000);
  // The joint 1001 splits 501 to Alice and 500 to Bob, and Bob's 50000 allowance then leaves
  // 49500.
  EXPECT_EQ(line(s, "Savings allowance", "Alice \u2014 taxable interest").amount, 501);
  EXPECT_EQ(line(s, "Savings allowance", "Bob \u2014 taxable interest").amount, 500);
  EXPECT_EQ(line(s, "Savings allowance", "Bob \u2014 left").amount, 50000 - 500);
  EXPECT_EQ(line(s, "Gift Aid", "Alice \u2014 donations").transaction_ids,
            std::vector<std::int64_t>{donation});
  // The 4000 donation grosses up to 5000, of which the charity reclaims 1000. At the basic rate no
  // further relief is due.
  EXPECT_EQ(line(s, "Gift Aid", "Alice \u2014 gross value").amount, 5000);
  EXPECT_EQ(line(s, "Gift Aid", "Alice \u2014 charities reclaim").amount, 1000);
  EXPECT_EQ(line(s, "Gift Aid", "Alice \u2014 relief to claim").amount, 0);  // basic rate
  // A gift's item is its date and memo, and its note is the exemption written with its tags.
  EXPECT_EQ(line(s, "Gifts", "2026-01-01 Birthday").note, "Annual Exemption");
  EXPECT_EQ(line(s, "Gifts", "Total gifts").amount, 50000);

  // The plan for key "2025-26" carries the summary's title. Its CSV begins with a header row,
  // writes pounds with two decimals and ends each row with CRLF.
  const reports::DrawPlan plan = reports::report_draw_plan(db, "Tax-year summary", "2025-26");
  EXPECT_EQ(plan.period, s.title);
  const std::string csv = reports::report_export_csv(db, plan, "Tax-year summary");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Section,Item,Amount (GBP),Computed from");
  EXPECT_NE(csv.find("Income,Salary,5000.01,income category\r\n"), std::string::npos) << csv;
}

// A year past the rules table still gets a title, with a two-digit end year (2099/00), plus a
// Rules line naming whose limits it borrows. A year inside the table has no Rules section at all.
TEST_F(Summary, AYearBeyondTheRulesTableSaysWhoseFiguresItBorrows) {
  const TaxSummary s = tax_summary(db, 2099);
  EXPECT_EQ(s.title, "2099/00 (6 April 2099 \u2013 5 April 2100)");
  EXPECT_NE(line(s, "Rules", "Figures used").note.find("the limits of 2027/28 are used"), std::string::npos);
  const auto known = tax_summary(db, 2026).lines;
  EXPECT_FALSE(
      std::any_of(known.begin(), known.end(), [](const TaxSummaryLine& l) { return l.section == "Rules"; }));
}

}  // namespace
}  // namespace hb::ledger
