// The table under each report and its CSV export.
#include <gtest/gtest.h>

#include "ledger/payees.h"
#include "ledger/report_table.h"
#include "support/reports_fixture.h"

namespace hb::ledger::reports {
namespace {

using test::ReportsLedger;
using ReportTable = ReportsLedger;
using Cells = std::vector<std::vector<std::string>>;

// The CSV names the currency in its headings and writes amounts as plain two-place numbers, with
// no symbol or thousands separator. Out is written positive, and lines end in CRLF. The table's
// totals row is formatted money and is not written to the CSV.
TEST_F(ReportTable, IncomeVsExpenseExportsPlainNumbersUnderHeadingsNamingTheCurrency) {
  add(current, "2026-03-01", 200000, "Salary");
  add(current, "2026-03-02", -155000, "Rent / mortgage");
  const auto plan = report_draw_plan(db, "Income vs expense");
  const auto table = _plan_table(plan, "Income vs expense");
  EXPECT_EQ(table.headings, (std::vector<std::string>{"Month", "In", "Out", "Net"}));
  EXPECT_EQ(table.widths, (std::vector<int>{14, 14, 14, 14}));
  EXPECT_EQ(report_export_csv(db, plan, "Income vs expense"),
            "Month,In (GBP),Out (GBP),Net (GBP)\r\n"
            "2026-03,2000.00,1550.00,450.00\r\n");
  EXPECT_EQ(table.totals, (std::vector<std::string>{"Total", "£2,000.00", "£1,550.00", "£450.00"}));
}

// _csv_amount strips the pound sign and separators and keeps the sign, so -£1,150.00 becomes
// -1150.00. Text that is not money, such as "-refund", gets the same apostrophe guard as any text
// cell, and an empty cell stays empty.
TEST(CsvAmount, MoneyTextBecomesAPlainNumberAndOtherTextStaysGuarded) {
  const struct {
    const char* cell;
    const char* written;
  } cases[] = {
      {"£0.00", "0.00"},
      {"-£1,150.00", "-1150.00"},
      {"£12,345,678.90", "12345678.90"},
      {"-£0.05", "-0.05"},
      {"", ""},
      {"n/a", "n/a"},
      {"-refund", "'-refund"},
  };
  for (const auto& c : cases) EXPECT_EQ(_csv_amount(c.cell), c.written) << c.cell;
}

// The label column has an empty heading, so the header line starts with a comma. The 6 April 2026
// spend falls in the next tax year and is left out of Money out.
TEST_F(ReportTable, TaxYearHasAnEmptyHeadingAndThreeLines) {
  add(current, "2025-04-06", 150000, "Salary");
  add(current, "2026-04-05", -2000, "Groceries");
  add(current, "2026-04-06", -9999, "Groceries");  // the next tax year
  const auto plan = report_draw_plan(db, "Tax year", "2025");
  EXPECT_EQ(report_export_csv(db, plan, "Tax year"),
            ",Amount (GBP)\r\n"
            "Money in,1500.00\r\n"
            "Money out,20.00\r\n"
            "Net,1480.00\r\n");
}

// A cell holding a comma, a quote or a line break is wrapped in quotes, with each inner quote
// doubled.
TEST_F(ReportTable, CsvQuotesCommasQuotesAndLineBreaksByDoublingQuotes) {
  create_category(db, "Food, drink", "expense");
  create_category(db, "Mum's \"treat\"", "expense");
  add(current, "2026-03-01", -1200, "Food, drink");
  add(current, "2026-03-02", -300, "Mum's \"treat\"");
  EXPECT_EQ(report_export_csv(db, report_draw_plan(db, "Spending by category"), "Spending by category"),
            "Category,Spent (GBP)\r\n"
            "\"Food, drink\",12.00\r\n"
            "\"Mum's \"\"treat\"\"\",3.00\r\n");

  // A transaction with no category and a two-line memo; its line break stays inside the quoted
  // cell while the record still ends in CRLF.
  add(current, "2026-03-03", -50, "", "first line\nsecond line");
  const auto csv = report_export_csv(db, report_draw_plan(db, "Transactions"), "Transactions");
  EXPECT_NE(csv.find(",-0.50,\"first line\nsecond line\"\r\n"), std::string::npos) << csv;
}

// A leading =, +, -, @, tab or carriage return gets an apostrophe, so a spreadsheet reads the cell
// as text. The same characters later in a cell, an apostrophe already at the start, and an empty
// cell are all left alone.
TEST(CsvTextCell, CellsASpreadsheetWouldRunAsAFormulaGetAnApostrophe) {
  const struct {
    const char* cell;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+44 20 7946 0000", "'+44 20 7946 0000"},
      {"-refund", "'-refund"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tindented", "'\tindented"},
      {"\rcarriage", "'\rcarriage"},
      {"Tesco = food", "Tesco = food"},
      {"'quoted already", "'quoted already"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_csv_text_cell(c.cell), c.written) << c.cell;
}

// The guarded text comes from a payee, a memo and a category. The -10.00 amount starts with a
// minus yet is not guarded, since amounts go through _csv_amount rather than the text guard.
TEST_F(ReportTable, CsvExportGuardsTextCellsAndWritesAmountsAsNumbers) {
  const auto shop = create_payee(db, "@Shop");
  (void)add_transaction(db, current, "2026-03-01", -4560,
                        {.payee_id = shop, .category_id = category("Groceries"), .memo = "=1+2"});
  create_category(db, "-Misc", "expense");
  add(current, "2026-03-02", -1000, "-Misc");
  EXPECT_EQ(report_export_csv(db, report_draw_plan(db, "Transactions"), "Transactions"),
            "Date,Account,Category,Payee,Amount (GBP),Memo\r\n"
            "2026-03-02,Current Account,'-Misc,,-10.00,\r\n"
            "2026-03-01,Current Account,Groceries,'@Shop,-45.60,'=1+2\r\n");
  EXPECT_EQ(report_export_csv(db, report_draw_plan(db, "Spending by category"), "Spending by category"),
            "Category,Spent (GBP)\r\nGroceries,45.60\r\n'-Misc,10.00\r\n");
  // For every report choice, the table carries one money flag per heading.
  for (const auto& choice : REPORT_CHOICES) {
    const auto table = _plan_table(report_draw_plan(db, choice.label), choice.label);
    EXPECT_EQ(table.money.size(), table.headings.size()) << choice.label;
  }
}

// The +4560 on the card shows as -£45.60, money out, and it counts as Groceries' actual in the
// budget table: £50.00 - £45.60 = £4.40 left. The uncategorised spend shows as Uncategorised.
TEST_F(ReportTable, EveryReportHasItsHeadingsWidthsAndCells) {
  const auto shop = create_payee(db, "Corner Shop");
  (void)add_transaction(db, card, "2026-02-01", 4560,
                        {.payee_id = shop, .category_id = category("Groceries")});
  add(current, "2026-02-03", -100);
  budget("Groceries", "2026-02", 5000);

  const auto transactions_table = _plan_table(report_draw_plan(db, "Transactions"), "Transactions");
  EXPECT_EQ(transactions_table.headings,
            (std::vector<std::string>{"Date", "Account", "Category", "Payee", "Amount", "Memo"}));
  EXPECT_EQ(transactions_table.widths, (std::vector<int>{11, 18, 16, 16, 13, 30}));
  EXPECT_EQ(transactions_table.rows,
            (Cells{{"2026-02-03", "Current Account", "", "", "-£1.00", ""},
                   {"2026-02-01", "Credit Card", "Groceries", "Corner Shop", "-£45.60", ""}}))
      << "a card charge is money out of the card, as a current-account spend is";
  EXPECT_EQ(transactions_table.totals, (std::vector<std::string>{"Total", "", "", "", "-£46.60", ""}));

  const auto budget_table =
      _plan_table(report_draw_plan(db, "Budget vs actual", "2026-02"), "Budget vs actual");
  EXPECT_EQ(budget_table.headings, (std::vector<std::string>{"Category", "Budget", "Actual", "Left"}));
  EXPECT_EQ(budget_table.rows, (Cells{{"Groceries", "£50.00", "£45.60", "£4.40"}}));

  const auto worth = _plan_table(report_draw_plan(db, "Net worth"), "Net worth");
  EXPECT_EQ(worth.widths, (std::vector<int>{16, 18}));
  EXPECT_EQ(worth.rows, (Cells{{"2026-02-01", "-£45.60"}, {"2026-02-03", "-£46.60"}}));

  const auto spending = _plan_table(report_draw_plan(db, "Spending by category"), "Spending by category");
  EXPECT_EQ(spending.widths, (std::vector<int>{30, 16}));
  EXPECT_EQ(spending.rows, (Cells{{"Groceries", "£45.60"}, {"Uncategorised", "£1.00"}}));
  EXPECT_EQ(spending.totals, (std::vector<std::string>{"Total", "£46.60"}));
  EXPECT_TRUE(worth.totals.empty()) << "a series has no total";

  // The table is chosen by the label passed, not by the plan, so an unknown label gives no
  // headings or rows even for a Transactions plan.
  const auto none = _plan_table(report_draw_plan(db, "Transactions"), "Ledger dump");
  EXPECT_TRUE(none.headings.empty());
  EXPECT_TRUE(none.rows.empty());
}

}  // namespace
}  // namespace hb::ledger::reports
