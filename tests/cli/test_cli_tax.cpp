// The tax-year commands: the household, ISA details and the warning before a
// payment passes the allowance, Gift Aid on a donation, --period on every
// report and the tax-year summary in each of its forms.
#include <gtest/gtest.h>

#include "cli/cli_run.h"

namespace {

using Ledger = hb::test::CliLedger;

// A fatal ASSERT here only returns from this helper. The test carries on, so later checks may fail
// as a knock-on effect.
void run_all(const Ledger& l, const std::vector<std::vector<std::string>>& commands) {
  for (const auto& args : commands) {
    const auto r = l.run(args);
    ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
  }
}

// The summary line whose item is `item`.
hb::cli::json::Value line(const hb::cli::json::Value& lines, const std::string& item) {
  // The first line whose item matches is returned. With no match, a non-fatal failure is recorded
  // and an empty value is returned.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i]["item"].as_string() == item) return lines[i];
  }
  ADD_FAILURE() << "no line " << item;
  return {};
}

TEST(CliTax, AnIsaPaymentPastTheAllowanceIsWarnedOfAndTheSummaryShowsEveryFigure) {
  const Ledger l;
  // The year 2025/26 runs from 6 April 2025 to 5 April 2026. The £19,000 ISA transfer and the
  // £700.01 interest on 2026-04-05 fall inside it, as does the £100 Gift Aid donation.
  run_all(l, {
                 {"add-person", "Alice", "--born", "1980-05-01", "--band", "higher"},
                 {"add-account", "Alice ISA", "--kind", "savings"},
                 {"set-isa", "Alice ISA", "--type", "Cash ISA", "--person", "alice"},
                 {"set-holders", "Savings Account", "--person", "Alice"},
                 {"transfer", "Current Account", "Alice ISA", "2025-05-01", "19000"},
                 {"add", "Savings Account", "2026-04-05", "700.01", "--category", "Interest"},
                 {"add", "Alice ISA", "2025-12-31", "300", "--category", "Interest"},
                 {"add", "Current Account", "2025-06-01", "-100", "--category", "Gifts & charity",
                  "--gift-aid", "Oxfam"},
             });
  // Interest into the ISA is not a subscription: no warning.
  EXPECT_EQ(l.run({"add", "Alice ISA", "2026-01-31", "5000", "--category", "Interest"}).err, "");
  // £19,000 + £1,500 = £20,500, which is £500 over the £20,000 allowance. The command still
  // succeeds, with the warning on stderr.
  const auto over = l.run({"transfer", "Current Account", "Alice ISA", "2026-04-05", "1500"});
  EXPECT_EQ(over.code, 0) << over.err;
  EXPECT_NE(
      over.err.find("warning: This payment takes Alice's ISA subscriptions for 2025/26 to £20,500.00, over "
                    "the £20,000.00 ISA allowance (£1,000.00 was left)"),
      std::string::npos)
      << over.err;
  // 2026-04-06 opens the next tax year, so the same payment counts against a fresh allowance and
  // raises no warning.
  EXPECT_EQ(l.run({"transfer", "Current Account", "Alice ISA", "2026-04-06", "1500"}).err, "");

  const auto lines = l.json({"report", "tax-summary", "--tax-year", "2025/26"});
  // 2050000 pence covers only the two subscriptions (19000 + 1500 pounds). ISA interest is not
  // counted.
  EXPECT_EQ(line(lines, "Alice \u2014 Cash ISA (Alice ISA)")["amount_pence"].as_int(), 2050000);
  EXPECT_EQ(line(lines, "Alice \u2014 allowance left")["amount_pence"].as_int(), -50000);
  // Only the £700.01 from Savings Account, which Alice holds, counts as taxable. The ISA's
  // interest is left out.
  EXPECT_EQ(line(lines, "Alice \u2014 taxable interest")["amount_pence"].as_int(), 70001);
  EXPECT_EQ(line(lines, "Alice \u2014 left")["amount_pence"].as_int(), 50000 - 70001);
  // The £100 donation grossed up by 100/80 is £125.00. The relief line is £25.00 of it.
  EXPECT_EQ(line(lines, "Alice \u2014 gross value")["amount_pence"].as_int(), 12500);
  EXPECT_EQ(line(lines, "Alice \u2014 relief to claim")["amount_pence"].as_int(), 2500);
  const auto interest = line(lines, "Savings Account");
  ASSERT_EQ(interest["transaction_ids"].size(), 1u);

  // Every written form of the year gives the same report; a mismatched pair is refused.
  const auto text = l.run({"report", "tax-summary", "--tax-year", "2025 to 2026"});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_TRUE(text.out.starts_with("Tax-year summary 2025/26 (6 April 2025 \u2013 5 April 2026)\n\n"))
      << text.out;
  EXPECT_EQ(l.run({"report", "tax-summary", "--tax-year", "2025-26"}).out, text.out);
  const auto wrong = l.run({"report", "tax-summary", "--tax-year", "2025/27"});
  EXPECT_EQ(wrong.code, 1);
  EXPECT_NE(wrong.err.find("2025/26, 2025-26 or 2025 to 2026"), std::string::npos) << wrong.err;
  // The header is 39 characters, so the 40th is the carriage return that ends the CSV line.
  EXPECT_EQ(l.run({"report", "tax-summary", "--csv", "--period", "2025/26"}).out.substr(0, 40),
            "Section,Item,Amount (GBP),Computed from\r");

  // The £1,500 paid on 2026-04-06 is the only subscription in 2026/27, so 2000000 - 150000 pence
  // is left.
  const auto allowance = l.json({"isa-allowance", "--tax-year", "2026/27"});
  EXPECT_EQ(allowance["people"][0]["allowance_left_pence"].as_int(), 2000000 - 150000);
}

TEST(CliTax, EveryReportTakesThePeriod) {
  const Ledger l;
  run_all(l, {
                 {"add", "Current Account", "2026-03-25", "2000", "--category", "Salary"},
                 {"add", "Current Account", "2026-04-05", "-30", "--category", "Groceries"},
                 {"add", "Current Account", "2026-04-06", "-20", "--category", "Groceries"},
             });
  EXPECT_EQ(l.json({"report", "income"}).size(), 2u);
  EXPECT_EQ(l.json({"report", "income", "--period", "2026-04"}).size(), 1u);
  // The £30 on 2026-04-05 falls in 2025/26, and the £20 on 04-06 falls in the next year. The
  // explicit range below picks up only the £20.
  EXPECT_EQ(l.json({"report", "spend", "--period", "2025/26"})[0]["amount_pence"].as_int(), 3000);
  EXPECT_EQ(l.json({"report", "spend", "--period", "2026-04-06..2026-12-31"})[0]["amount_pence"].as_int(),
            2000);
  EXPECT_EQ(l.json({"report", "networth", "--period", "2026-04"}).size(), 2u);
  EXPECT_EQ(l.json({"report", "transactions", "--period", "2026-03"}).size(), 1u);
  // A one-day range on 5 April belongs to the tax year that began in 2025.
  EXPECT_EQ(l.json({"report", "tax", "--period", "2026-04-05..2026-04-05"})["tax_year"].as_int(), 2025);
  // A period that cannot be read fails before any report is printed, so stdout stays empty.
  const auto refused = l.run({"report", "income", "--period", "soon"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(l.run({"report", "budget", "--period", "2025/26"}).code, 1);
}

}  // namespace
