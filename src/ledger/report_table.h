#pragma once
// The table under a report's chart, and the same table as CSV text.
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/report_charts.h"

namespace hb::ledger::reports {

struct PlanTable {
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;  // every amount as money text with the pound sign
  std::vector<int> widths;                     // in characters
  std::vector<bool> money;                     // per column: holds amounts
  // The "Total" line under the rows, for the reports whose rows add up (not a
  // net worth series, nor the tax year, whose rows are totals already).
  std::vector<std::string> totals{};
};

// The table of a report label built from its plan; a label outside the
// choices gives an empty table.
[[nodiscard]] PlanTable _plan_table(const DrawPlan& plan, std::string_view label);

// One row of the Transactions report's table.
[[nodiscard]] std::vector<std::string> transaction_cells(const ReportTransaction& r);

// The report's table as CSV: the headings, then one record per row; a field is
// quoted only when it holds a comma, a double quote or a line break; records
// end with CR LF. The plan already holds every figure, so the ledger is not read.
// A text cell that a spreadsheet would take for a formula (see _csv_text_cell)
// gets a leading apostrophe. Amounts are plain numbers a spreadsheet can add
// up ("-1150.00"), under a heading that names the currency ("Amount (GBP)").
[[nodiscard]] std::string report_export_csv(Db& db, const DrawPlan& plan, std::string_view label);

// One record of that CSV text (with its CR LF), for a caller that writes the
// rows as they come: `money` marks the columns written as they are.
[[nodiscard]] std::string csv_record(const std::vector<std::string>& fields, const std::vector<bool>& money);

// Money text ("-£1,150.00") as a plain number ("-1150.00"); other text unchanged.
[[nodiscard]] std::string _csv_amount(const std::string& money_text);

// A text cell as it is safe to hand to a spreadsheet: one beginning with =, +,
// -, @, a tab or a carriage return (which a spreadsheet may run as a formula)
// behind an apostrophe, so it shows as the text it is; any other unchanged.
[[nodiscard]] std::string _csv_text_cell(const std::string& text);

}  // namespace hb::ledger::reports
