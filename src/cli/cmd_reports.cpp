// report: the Reports screen's tables, as text, CSV, a PDF document or the
// query records as JSON.
#include <type_traits>

#include "cli/app.h"
#include "cli/json.h"
#include "cli/table.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/period.h"
#include "ledger/report_charts.h"
#include "ledger/report_table.h"
#include "ledger/reports.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"

namespace hb::cli {

namespace reports = ledger::reports;

namespace {

// Compares byte by byte, folding only A–Z to lower case; any other byte, including bytes of
// non-ASCII letters, must match exactly. Strings of different lengths are unequal at once.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A report label, or its code, in any letter case.
std::string_view report_label(std::string_view given) {
  // A match on either the label or the code returns the label, so "NETWORTH" or "net worth" both
  // give "Net worth". The result points into REPORT_CHOICES rather than into the argument.
  for (const auto& choice : reports::REPORT_CHOICES) {
    if (ascii_iequal(given, choice.label) || ascii_iequal(given, choice.code)) return choice.label;
  }
  std::string known;
  // On no match the error lists every choice as "code (label)", joined with commas.
  for (const auto& choice : reports::REPORT_CHOICES) {
    known += (known.empty() ? "" : ", ") + std::string(choice.code) + " (" + std::string(choice.label) + ")";
  }
  throw UsageError("unknown report '" + std::string(given) + "'; known: " + known);
}

// Absent names come through to_optional, so they appear as JSON null. is_transfer is written as
// the integer 0 or 1, not as a JSON boolean.
void write_transaction_fields(json::Writer& w, const reports::ReportTransaction& r) {
  w.field("id", r.id)
      .field("date", r.date)
      .field("amount_pence", r.amount_pence)
      .field("memo", r.memo)
      .field("payee_id", r.payee_id)
      .field("account_name", r.account_name.to_optional())
      .field("payee_name", r.payee_name.to_optional())
      .field("category_name", r.category_name.to_optional())
      .field("is_transfer", static_cast<std::int64_t>(r.is_transfer ? 1 : 0));
}

// Picks the JSON shape from whichever row type the plan holds. An empty plan gives [], and the
// tax-year lines give a single summary object instead of rows. Every other type gives one object
// per row; a row type with no branch here would produce empty objects.
void write_records(json::Writer& w, const reports::DrawPlan& plan) {
  std::visit(
      [&](const auto& rows) {
        using T = std::decay_t<decltype(rows)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          w.begin_array().end_array();
        } else if constexpr (std::is_same_v<T, std::vector<reports::TaxYearLine>>) {
          // The tax-year report's record is the summary itself.
          const reports::TaxYearSummary s = plan.summary.value_or(reports::TaxYearSummary{});
          w.begin_object()
              .field("income", s.income)
              .field("expense", s.expense)
              .field("net", s.net)
              .field("tax_year", static_cast<std::int64_t>(s.tax_year))
              .end_object();
        } else {
          w.begin_array();
          for (const auto& r : rows) {
            w.begin_object();
            if constexpr (std::is_same_v<T, std::vector<reports::MonthIncomeExpense>>) {
              w.field("month", r.month)
                  .field("income", r.income)
                  .field("expense", r.expense)
                  .field("net", r.net);
            } else if constexpr (std::is_same_v<T, std::vector<reports::CategoryAmount>>) {
              w.field("name", r.name).field("amount_pence", r.amount_pence);
            } else if constexpr (std::is_same_v<T, std::vector<reports::NetWorthPoint>>) {
              w.field("date", r.date).field("amount_pence", r.amount_pence);
            } else if constexpr (std::is_same_v<T, std::vector<reports::BudgetActual>>) {
              w.field("category_id", r.category_id)
                  .field("name", r.name)
                  .field("limit_pence", r.limit_pence)
                  .field("actual_pence", r.actual_pence)
                  .field("delta_pence", r.delta_pence);
            } else if constexpr (std::is_same_v<T, std::vector<ledger::TaxSummaryLine>>) {
              w.field("section", r.section).field("item", r.item).field("amount_pence", r.amount);
              // transaction_ids lists the rows a summary line was computed from.
              w.field("computed_from", r.note).key("transaction_ids").begin_array(true);
              for (const auto id : r.transaction_ids) w.value(id);
              w.end_array();
              w.field("category_id", r.category_id).field("account_id", r.account_id);
            } else if constexpr (std::is_same_v<T, std::vector<reports::ReportTransaction>>) {
              write_transaction_fields(w, r);
            }
            w.end_object();
          }
          w.end_array();
        }
      },
      plan.rows);
}

// "£" is more than one byte in UTF-8, so starts_with matches the whole multi-byte prefix. An
// amount written without the sign, such as "12.00", does not count as money.
bool is_money(const std::string& cell) { return cell.starts_with("£") || cell.starts_with("-£"); }

// A report's table for the terminal: a column is right-aligned when it holds
// rows and every filled cell in it is an amount.
class ReportTable {
 public:
  // Every column starts out presumed to be money; add_row clears that presumption as cells
  // disprove it.
  explicit ReportTable(const std::vector<std::string>& headings)
      : table_(columns(headings)), money_(headings.size(), true) {}

  // Only cells under a heading are checked, and blank cells never disprove a money column. Extra
  // cells are still passed on to the table.
  void add_row(const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size() && c < money_.size(); ++c) {
      if (!cells[c].empty() && !is_money(cells[c])) money_[c] = false;
    }
    table_.add_row(cells);
  }

  [[nodiscard]] std::size_t row_count() const { return table_.row_count(); }

  void print(std::ostream& out) {
    // Alignment is settled at print time, once every row has been seen: a column of "£1.00", ""
    // and "-£2.00" goes right, one cell of "n/a" keeps it left, and an empty table keeps every
    // column left.
    for (std::size_t c = 0; c < money_.size(); ++c) table_.columns()[c].right = row_count() > 0 && money_[c];
    table_.print(out);
  }

 private:
  static std::vector<Column> columns(const std::vector<std::string>& headings) {
    std::vector<Column> list;
    for (const auto& heading : headings) list.push_back({heading, false});
    return list;
  }

  // The underlying table keeps the rows and does the printing.
  Table table_;
  // One flag per heading, true while every filled cell in that column has looked like an amount.
  std::vector<bool> money_;
};

// The Transactions report, the one with a row per transaction, written from
// the rows as the query hands them over rather than from a plan holding them all.
void print_transactions(Context& ctx, const reports::ReportFilters& filters, const std::string& period) {
  // Only the headings are taken from planning an empty DrawPlan; the rows come from the query
  // below.
  auto& db = ctx.db();
  ReportTable table(reports::_plan_table(reports::DrawPlan{}, "Transactions").headings);
  // The row count is known only after the query has run, so the caption is printed after the rows
  // have been gathered.
  reports::for_each_transaction(
      db, reports::transaction_filter(db, filters, period),
      [&](reports::ReportTransaction&& r) { table.add_row(reports::transaction_cells(r)); });
  ctx.out << "Transactions — " << reports::transactions_caption(table.row_count()) << "\n\n";
  table.print(ctx.out);
}

// The same report as CSV or as JSON records, each row written as the query
// hands it over.
void export_transactions(Context& ctx, const reports::ReportFilters& filters, const std::string& period) {
  auto& db = ctx.db();
  // One filter serves whichever output branch runs below.
  const auto filter = reports::transaction_filter(db, filters, period);
  if (ctx.csv()) {
    const reports::PlanTable table = reports::_plan_table(reports::DrawPlan{}, "Transactions");
    std::vector<std::string> headings = table.headings;
    // Both sizes bound the loop, so a money list shorter than the headings leaves the remaining
    // headings unchanged.
    for (std::size_t i = 0; i < headings.size() && i < table.money.size(); ++i) {
      if (table.money[i]) headings[i] += " (GBP)";  // as the screen's CSV export names it
    }
    // The heading record is written with no money flags, so no heading is formatted as an amount.
    ctx.out << reports::csv_record(headings, {});
    reports::for_each_transaction(db, filter, [&](reports::ReportTransaction&& r) {
      // Each row goes to output as soon as the query hands it over, with the money flags
      // formatting its amounts.
      ctx.out << reports::csv_record(reports::transaction_cells(r), table.money);
    });
    return;
  }
  json::Writer w(ctx.out);
  w.begin_array();
  // The JSON array is opened before the query and closed after it, so the rows stream between the
  // brackets.
  reports::for_each_transaction(db, filter, [&](reports::ReportTransaction&& r) {
    w.begin_object();
    write_transaction_fields(w, r);
    w.end_object();
  });
  w.end_array();
}

// Every option check runs before any report is computed or printed, so a bad command line writes
// nothing.
int report_command(Context& ctx) {
  auto& db = ctx.db();
  const std::string_view label = report_label(ctx.inv.positionals.at(0));
  reports::ReportFilters filters;
  const bool transactions = label == "Transactions";
  // The transaction-only options are refused for other reports rather than ignored.
  for (const char* option : {"from", "to", "account", "category"}) {
    if (ctx.inv.value(option) && !transactions) {
      throw UsageError(std::string("--") + option + " applies only to the transactions report");
    }
  }
  if (ctx.inv.flag("audit") && !transactions)
    throw UsageError("--audit applies only to the transactions report");
  filters.start = ledger::optional_typed_date(ctx.inv.value("from").value_or(""), "From");
  filters.end = ledger::optional_typed_date(ctx.inv.value("to").value_or(""), "To");
  // The screen picks names from lists; typed here, a name that matches
  // nothing is refused rather than quietly widening the report to everything.
  if (const auto account = ctx.inv.value("account")) {
    // The filter carries the account's name rather than its id, and get_account is dereferenced
    // because account_id_for has just resolved the id.
    const auto id = account_id_for(db, *account);
    filters.account_name = ledger::get_account(db, id)->name;
  }
  if (const auto category = ctx.inv.value("category")) {
    // When category_id_for gives no id, the category filter stays unset.
    if (const auto id = category_id_for(db, *category))
      filters.category_name = ledger::get_category(db, *id)->label;
  }
  filters.audit = ctx.inv.flag("audit");
  // --tax-year is turned into the same period text that --period takes, so only one of the two may
  // be given.
  std::string period = ledger::detail::trim(ctx.inv.value("period").value_or(""));
  if (const auto tax_year = ctx.inv.value("tax-year")) {
    if (!period.empty()) throw UsageError("give --period or --tax-year, not both");
    period = ledger::tax_year_label(ledger::require_tax_year(*tax_year));
  }
  // Read before anything is printed, so a mistyped period is refused plainly.
  (void)ledger::parse_period(period, hb::clock::today());

  // --pdf excludes --csv and --json, and it needs a path that is not empty.
  const auto pdf_path = ctx.inv.value("pdf");
  if (pdf_path && (ctx.csv() || ctx.json()))
    throw UsageError("--pdf writes a file; it takes neither --csv nor --json");
  if (pdf_path && pdf_path->empty()) throw UsageError("--pdf needs the path of the file to write");

  // Transactions without --pdf are streamed row by row; with --pdf they go through report_figures
  // like every other report.
  if (transactions && !pdf_path) {
    if (ctx.csv() || ctx.json()) {
      export_transactions(ctx, filters, period);
    } else {
      print_transactions(ctx, filters, period);
    }
    return 0;
  }
  const reports::DrawPlan plan = reports::report_figures(db, label, period, filters);
  if (pdf_path) {
    // ctx.pdf is an optional callable; if it is empty, the report has been computed but nothing is
    // written.
    if (!ctx.pdf) throw ledger::Error("this build of hearthbook-cli cannot write PDF files");
    ctx.pdf(plan, label, *pdf_path, ctx.ledger_path(), ctx.out);
    return 0;
  }
  if (ctx.csv()) {
    ctx.out << reports::report_export_csv(db, plan, label);
    return 0;
  }
  if (ctx.json()) {
    json::Writer w(ctx.out);
    write_records(w, plan);
    return 0;
  }
  const reports::PlanTable plan_table = reports::_plan_table(plan, label);
  ReportTable table(plan_table.headings);
  for (const auto& row : plan_table.rows) table.add_row(row);
  // The tax-year reports' captions name the report and its year already.
  if (plan.caption.starts_with(label)) {
    ctx.out << plan.caption << "\n\n";
  } else {
    ctx.out << label << (plan.period ? " " + *plan.period : std::string()) << " — " << plan.caption << "\n\n";
  }
  table.print(ctx.out);
  return 0;
}

}  // namespace

// Each option is a name, a value placeholder, a boolean and its help text; only the options of the
// transactions report are checked against the label in report_command.
void add_report_commands(std::vector<Command>& commands) {
  commands.push_back(
      {{"report",
        {"LABEL"},
        {{"period", "P", false,
          "What the report covers: a month 2026-12, a year 2026, a tax year 2025/26, a range\n"
          "2026-01-01..2026-03-31, All, or This month, Last month, This tax year, Last tax year, This year"},
         {"tax-year", "Y", false, "The tax year, written 2025/26, 2025-26 or 2025 to 2026"},
         {"from", "D", false, "Transactions: first date"},
         {"to", "D", false, "Transactions: last date"},
         {"account", "A", false, "Transactions: one account"},
         {"category", "C", false, "Transactions: one category"},
         {"audit", "", false, "Transactions: include voided rows"},
         {"pdf", "FILE", false, "Write the report as the Reports screen's PDF document"}},
        "Print a report: income (Income vs expense), spend (Spending by category), networth (Net worth),\n"
        "budget (Budget vs actual), tax (Tax year), tax-summary (Tax-year summary) or transactions\n"
        "(Transactions). --csv gives the Reports\n"
        "screen's CSV export, --pdf FILE its PDF export; --json the records of the report's query."},
       false,
       true,
       report_command});
}

}  // namespace hb::cli
