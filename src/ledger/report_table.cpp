/*
 * Builds the table shown under a report's chart from the report's DrawPlan, and turns that table
 * into CSV text. _plan_table chooses headings, widths and per-column money flags from the report
 * code, plus a Total line for reports whose rows add up. It fills the rows from whichever record
 * vector the plan's variant holds. report_export_csv then writes the headings and rows as CSV,
 * turning money columns into plain numbers with _csv_amount and passing every other cell through
 * _csv_text_cell. A label whose code matches no branch gives an empty table, and so empty CSV.
 */
#include "ledger/report_table.h"

namespace hb::ledger::reports {
namespace {

std::string _money(Pence pence) { return pence_to_str(pence); }

template <typename Record, typename Cells>
void _fill(PlanTable& table, const DrawPlan& plan, Cells cells) {
  // When the plan holds records of another type, the table silently gets no rows.
  if (const auto* records = std::get_if<std::vector<Record>>(&plan.rows)) {
    for (const auto& record : *records) table.rows.push_back(cells(record));
  }
}

std::string _csv_field(const std::string& field) {
  // A field is quoted only when it must be; for example a"b becomes "a""b".
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void _csv_record(std::string& out, const std::vector<std::string>& fields, const std::vector<bool>& money) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    // Columns past the end of `money` count as text, so headings, passed with an empty `money`,
    // all go through _csv_text_cell.
    const bool amount = i < money.size() && money[i];
    out += _csv_field(amount ? _csv_amount(fields[i]) : _csv_text_cell(fields[i]));
  }
  out += "\r\n";
}

// Sums one money column of the records.
template <typename Record, typename Amount>
std::string _total(const DrawPlan& plan, Amount amount) {
  Pence sum = 0;
  // A plan holding another record type sums to zero rather than failing.
  if (const auto* records = std::get_if<std::vector<Record>>(&plan.rows)) {
    for (const auto& record : *records) sum = add_pence(sum, amount(record));
  }
  return _money(sum);
}

}  // namespace

PlanTable _plan_table(const DrawPlan& plan, std::string_view label) {
  PlanTable table;
  const std::string_view code = report_code(label);
  if (code == "income") {
    table.headings = {"Month", "In", "Out", "Net"};
    table.widths = {14, 14, 14, 14};
    table.money = {false, true, true, true};
    _fill<MonthIncomeExpense>(table, plan, [](const MonthIncomeExpense& r) {
      return std::vector<std::string>{r.month, _money(r.income), _money(r.expense), _money(r.net)};
    });
    // Each column's total is a separate pass over the records.
    table.totals = {"Total", _total<MonthIncomeExpense>(plan, [](const auto& r) { return r.income; }),
                    _total<MonthIncomeExpense>(plan, [](const auto& r) { return r.expense; }),
                    _total<MonthIncomeExpense>(plan, [](const auto& r) { return r.net; })};
  } else if (code == "spend") {
    table.headings = {"Category", "Spent"};
    table.widths = {30, 16};
    table.money = {false, true};
    _fill<CategoryAmount>(table, plan, [](const CategoryAmount& r) {
      return std::vector<std::string>{r.name, _money(r.amount_pence)};
    });
    table.totals = {"Total", _total<CategoryAmount>(plan, [](const auto& r) { return r.amount_pence; })};
  } else if (code == "networth") {
    table.headings = {"Date", "Net worth"};
    table.widths = {16, 18};
    table.money = {false, true};
    _fill<NetWorthPoint>(table, plan, [](const NetWorthPoint& r) {
      return std::vector<std::string>{r.date, _money(r.amount_pence)};
    });
  } else if (code == "budget") {
    table.headings = {"Category", "Budget", "Actual", "Left"};
    table.widths = {24, 14, 14, 14};
    table.money = {false, true, true, true};
    _fill<BudgetActual>(table, plan, [](const BudgetActual& r) {
      return std::vector<std::string>{r.name, _money(r.limit_pence), _money(r.actual_pence),
                                      _money(r.delta_pence)};
    });
    table.totals = {"Total", _total<BudgetActual>(plan, [](const auto& r) { return r.limit_pence; }),
                    _total<BudgetActual>(plan, [](const auto& r) { return r.actual_pence; }),
                    _total<BudgetActual>(plan, [](const auto& r) { return r.delta_pence; })};
  } else if (code == "tax") {
    table.headings = {"", "Amount"};
    table.widths = {24, 18};
    table.money = {false, true};
    _fill<TaxYearLine>(table, plan, [](const TaxYearLine& r) {
      return std::vector<std::string>{r.label, _money(r.amount_pence)};
    });
  } else if (code == "tax-summary") {
    table.headings = {"Section", "Item", "Amount", "Computed from"};
    table.widths = {18, 40, 14, 60};
    table.money = {false, false, true, false};
    _fill<TaxSummaryLine>(table, plan, [](const TaxSummaryLine& r) {
      // A line without an amount gets an empty cell, which _csv_amount passes through as text.
      return std::vector<std::string>{r.section, r.item, r.amount ? _money(*r.amount) : std::string(),
                                      r.note};
    });
  } else if (code == "transactions") {
    table.headings = {"Date", "Account", "Category", "Payee", "Amount", "Memo"};
    table.widths = {11, 18, 16, 16, 13, 30};
    table.money = {false, false, false, false, true, false};
    _fill<ReportTransaction>(table, plan, transaction_cells);
    table.totals = {
        "Total", "", "", "", _total<ReportTransaction>(plan, [](const auto& r) { return r.amount_pence; }),
        ""};
  }
  return table;
}

std::vector<std::string> transaction_cells(const ReportTransaction& r) {
  return {r.date,
          r.account_name.value_or(""),
          r.category_name.value_or(""),
          r.payee_name.value_or(""),
          _money(r.amount_pence),
          r.memo.value_or("")};
}

std::string report_export_csv(Db& /*db*/, const DrawPlan& plan, std::string_view label) {
  const PlanTable table = _plan_table(plan, label);
  std::string out;
  // An unknown label yields an empty string, without even a heading record.
  if (table.headings.empty()) return out;
  std::vector<std::string> headings = table.headings;
  for (std::size_t i = 0; i < headings.size() && i < table.money.size(); ++i) {
    // A money heading names the currency, so "Net" becomes "Net (GBP)".
    if (table.money[i]) headings[i] += " (GBP)";
  }
  _csv_record(out, headings, {});
  for (const auto& row : table.rows) _csv_record(out, row, table.money);
  return out;
}

std::string csv_record(const std::vector<std::string>& fields, const std::vector<bool>& money) {
  std::string out;
  _csv_record(out, fields, money);
  return out;
}

std::string _csv_amount(const std::string& money_text) {
  std::string plain;
  for (const char c : money_text) {
    // Only the sign, digits and point survive: "-£1,150.00" keeps "-1150.00", dropping the comma
    // and the currency bytes.
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) plain += c;
  }
  // Anything that is not money text ("", a note) is left as it was.
  const bool money = money_text.find("\xC2\xA3") != std::string::npos && !plain.empty();
  // Both conditions must hold: text without the currency marker (such as a note) or with no digits
  // left goes through _csv_text_cell instead.
  return money ? plain : _csv_text_cell(money_text);
}

std::string _csv_text_cell(const std::string& text) {
  if (text.empty()) return text;
  // '-' is included, so a text cell "-5" becomes "'-5"; amounts escape this because _csv_amount
  // returns their plain digits directly.
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return "'" + text;
    default:
      return text;
  }
}

}  // namespace hb::ledger::reports
