// report and its three forms: the screen's table, its CSV export and the query records.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cli/cli_run.h"
#include "support/temp_ledger.h"

using hb::test::run_on;
using hb::test::run_program;

namespace {

using Ledger = hb::test::CliLedger;

// March: salary in, groceries on the current account and on the card, a
// card payment (a transfer, which is neither income nor expense), and a
// voided row that counts for nothing.
void fill(const Ledger& l) {
  // The rows are fixed so the reports can be checked by hand. March in is 2000, March out is 30 +
  // 20 + 1000 = 1050, and 5 more goes to Groceries in April.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", "Current Account", "2026-03-25", "2000", "--category", "Salary"},
           {"add", "Current Account", "2026-03-02", "-30", "--category", "Groceries", "--payee", "Tesco"},
           {"add", "Credit Card", "2026-03-03", "-20", "--category", "Groceries", "--memo", "Food, drink"},
           {"add", "Credit Card", "2026-03-04", "-1000", "--category", "Holidays"},
           {"transfer", "Current Account", "Credit Card", "2026-03-28", "20"},
           {"add", "Current Account", "2026-04-07", "-5", "--category", "Groceries"},
           {"budget", "Groceries", "2026-03", "40"},
       }) {
    const auto r = l.run(args);
    // An ASSERT here returns only from fill, so the calling test carries on after a failed setup
    // command.
    ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
  }
  // The -99 grocery row is added and voided by its returned id. No report except the audit list
  // may count it.
  const auto gone = l.json({"add", "Current Account", "2026-03-05", "-99", "--category", "Groceries"});
  ASSERT_EQ(l.run({"void", std::to_string(gone["id"].as_int())}).code, 0);
}

}  // namespace

TEST(CliReports, RecordsCarryTheQueryFieldNames) {
  const Ledger l;
  fill(l);

  // Income shows two months, March and April. March is 200000 in and 105000 out, giving 95000 net:
  // the transfer and the voided row are left out.
  const auto income = l.json({"report", "income"});
  ASSERT_EQ(income.size(), 2u);
  EXPECT_EQ(income[0]["month"].as_string(), "2026-03");
  EXPECT_EQ(income[0]["income"].as_int(), 200000);
  EXPECT_EQ(income[0]["expense"].as_int(), 105000);  // card spending counts as spending
  EXPECT_EQ(income[0]["net"].as_int(), 95000);

  // Reports can be named by label as well as by code. Groceries' 5500 is 30 + 20 + 5 across March
  // and April.
  const auto spend = l.json({"report", "Spending by category"});
  ASSERT_EQ(spend.size(), 2u);
  EXPECT_EQ(spend[0]["name"].as_string(), "Holidays");
  EXPECT_EQ(spend[0]["amount_pence"].as_int(), 100000);
  EXPECT_EQ(spend[1]["amount_pence"].as_int(), 5500);

  // The March budget is 4000 against an actual of 3000 + 2000 = 5000, so delta is 4000 - 5000 =
  // -1000.
  const auto budget = l.json({"report", "budget", "--period", "2026-03"});
  ASSERT_EQ(budget.size(), 1u);
  EXPECT_EQ(budget[0]["name"].as_string(), "Groceries");
  EXPECT_EQ(budget[0]["limit_pence"].as_int(), 4000);
  EXPECT_EQ(budget[0]["actual_pence"].as_int(), 5000);
  EXPECT_EQ(budget[0]["delta_pence"].as_int(), -1000);

  // Tax year 2025 takes in March 2026 but not the 7 April row, so its figures equal March's.
  const auto tax = l.json({"report", "tax", "--period", "2025"});
  EXPECT_EQ(tax["tax_year"].as_int(), 2025);
  EXPECT_EQ(tax["income"].as_int(), 200000);
  EXPECT_EQ(tax["expense"].as_int(), 105000);

  // The report code is matched regardless of case. The last net-worth point is the last row's
  // date.
  const auto worth = l.json({"report", "NETWORTH"});
  ASSERT_FALSE(worth.as_array().empty());
  EXPECT_EQ(worth[worth.size() - 1]["date"].as_string(), "2026-04-07");

  const auto all = l.json({"report", "transactions"});
  // The list has 7 rows: 5 adds, including April, and the transfer's two legs.
  EXPECT_EQ(all.size(), 7u);  // both transfer legs, no void row
  // --audit keeps the voided row, so the current account's March has 4 rows: salary, Tesco,
  // transfer leg and void. The account name matches regardless of case.
  const auto audit = l.json({"report", "transactions", "--audit", "--account", "current account", "--from",
                             "2026-03-01", "--to", "2026-03-31"});
  EXPECT_EQ(audit.size(), 4u);
  for (const auto& row : audit.as_array()) EXPECT_EQ(row["account_name"].as_string(), "Current Account");
  // The first row is the transfer leg of 28 March, the latest date of the four.
  EXPECT_EQ(audit[0]["is_transfer"].as_int(), 1);
  const auto groceries = l.json({"report", "transactions", "--category", "groceries"});
  // Groceries gives 3 rows: Tesco, the card row and April's. The voided row is left out.
  EXPECT_EQ(groceries.size(), 3u);
}

TEST(CliReports, TableAndCsvAreTheReportsScreenOwn) {
  const Ledger l;
  fill(l);
  // --csv gives the screen's CSV with CRLF line ends and plain two-decimal amounts.
  const auto csv = l.run({"--csv", "report", "Income vs expense"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, 2 + csv.out.find("\r\n")), "Month,In (GBP),Out (GBP),Net (GBP)\r\n");
  EXPECT_NE(csv.out.find("2026-03,2000.00,1050.00,950.00\r\n"), std::string::npos) << csv.out;

  const auto tx = l.run({"report", "transactions", "--csv"});
  // The memo is quoted because it holds a comma.
  EXPECT_NE(tx.out.find("\"Food, drink\""), std::string::npos) << tx.out;
  // The tax CSV's header starts with an empty first cell.
  EXPECT_EQ(l.run({"report", "tax", "--csv", "--period", "2025"}).out.substr(0, 14), ",Amount (GBP)\r");

  const auto table = l.run({"report", "spend"});
  ASSERT_EQ(table.code, 0);
  EXPECT_NE(table.out.find("Money out by category — 2 categories"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Category"), std::string::npos);
  EXPECT_NE(table.out.find("£1,000.00"), std::string::npos);

  // Report choices are the six labels or their codes; filters belong to the transactions report.
  EXPECT_EQ(l.run({"report", "cashflow"}).code, 2);
  // --from, a transactions filter, is refused on other reports with exit code 2.
  EXPECT_EQ(l.run({"report", "income", "--from", "2026-01-01"}).code, 2);
  EXPECT_EQ(l.run({"report", "transactions", "--account", "Nowhere"}).err, "no account named 'Nowhere'\n");
  EXPECT_EQ(l.run({"report", "transactions", "--category", "Nope"}).err, "no category named 'Nope'\n");
}

TEST(CliReports, EmptyLedgerGivesEmptyReports) {
  const Ledger l;
  // tax is not in the list. Each listed report gives an empty JSON list, and its table still exits
  // 0.
  for (const char* code : {"income", "spend", "networth", "budget", "transactions"}) {
    EXPECT_EQ(l.json({"report", code}).size(), 0u) << code;
    EXPECT_EQ(l.run({"report", code}).code, 0) << code;
  }
}

TEST(CliReports, PdfWritesTheReportsScreensDocument) {
  const Ledger l;
  fill(l);
  const std::string path = (l.dir / "statement.pdf").string();
  const auto pdf = l.run({"report", "transactions", "--from", "2026-03-01", "--pdf", path});
  ASSERT_EQ(pdf.code, 0) << pdf.err;
  // Anything the PDF toolkit prints would fail this check.
  EXPECT_EQ(pdf.err, "") << "no toolkit notices on a script's output";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(bytes.starts_with("%PDF-"));
  // The reported byte count is checked against the size of the saved file.
  EXPECT_EQ(pdf.out, "Saved " + std::to_string(bytes.size()) + " bytes to " + path + "\n");

  // A file is the only output: no table, CSV or JSON beside it.
  EXPECT_EQ(l.run({"report", "income", "--csv", "--pdf", path}).code, 2);
  EXPECT_EQ(l.run({"report", "income", "--json", "--pdf", path}).code, 2);
  // A path in a folder that does not exist fails at save time with exit code 1.
  const auto nowhere = l.run({"report", "income", "--pdf", (l.dir / "no folder" / "x.pdf").string()});
  EXPECT_EQ(nowhere.code, 1);
  EXPECT_TRUE(nowhere.err.starts_with("Could not save ")) << nowhere.err;
}

TEST(CliReports, PdfWithoutItsHelperIsRefusedPlainly) {
  // A copy of the tool with no PDF helper beside it or under its prefix.
  const Ledger l;
  fill(l);
  // The copy sits in its own bin folder with nothing beside it, away from the build directory.
  const auto alone = l.dir / "bin" / "hearthbook-cli";
  std::filesystem::create_directories(alone.parent_path());
  std::filesystem::copy_file(std::string(HB_BUILD_DIR) + "/hearthbook-cli", alone);
  const std::string path = (l.dir / "report.pdf").string();
  const auto r = run_program(alone.string(), {"--ledger", l.path, "report", "income", "--pdf", path});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "this build of hearthbook-cli cannot write PDF files (hearthbook-cli-pdf is not installed)\n");
  // No PDF file is left behind when the helper is missing.
  EXPECT_FALSE(std::filesystem::exists(path));
  // Every other command is the tool's own.
  EXPECT_EQ(run_program(alone.string(), {"--ledger", l.path, "report", "income"}).code, 0);
}
