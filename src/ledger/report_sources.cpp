/*
 * Traces a figure from the Income vs expense, Spending by category or Tax-year summary report back
 * to the ledger rows behind it. figure_source rebuilds the report with report_figures and picks
 * the chosen table row. By that row's type, it either runs the shared LINES query with one extra
 * condition or looks rows up by id, filling a FigureSource, and then totals what it gathered.
 * figure_source_text renders that source as text and notes when the report's figure and the rows'
 * total differ. KIND, NAMED, INTEREST and DIVIDEND are SQL text spliced into LINES' WHERE clause,
 * so any named parameter they use must be bound by run_lines.
 */
#include "ledger/report_sources.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "ledger/clock.h"
#include "ledger/period.h"
#include "ledger/report_charts.h"

namespace hb::ledger::reports {
namespace {

// Every categorised line as the reports count it: mirror legs of a transfer
// left out unless categorised, a split row through its parts, each value in
// the held frame (a card charge is money out). Only normal rows.
constexpr const char* LINES = R"sql(
  WITH lines AS (
    SELECT t.id AS id, t.date AS date, t.status AS status, t.account_id AS account_id,
           t.payee_id AS payee_id, t.memo AS memo, t.category_id AS category_id,
           CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS value
    FROM transactions t JOIN accounts a ON a.id = t.account_id
    LEFT JOIN categories c ON c.id = t.category_id
    WHERE (t.transfer_id IS NULL OR (t.transfer_id = t.id AND c.id IS NOT NULL))
      AND NOT EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id)
    UNION ALL
    SELECT t.id, t.date, t.status, t.account_id, t.payee_id, t.memo, s.category_id,
           CASE WHEN a.is_liability = 1 THEN -s.amount_pence ELSE s.amount_pence END
    FROM tx_splits s JOIN transactions t ON t.id = s.transaction_id
    JOIN accounts a ON a.id = t.account_id
    WHERE (t.transfer_id IS NULL OR t.transfer_id = t.id)
  )
  SELECT l.id AS id, l.date AS date, a.name AS account, COALESCE(p.name, '') AS payee,
         COALESCE(c.name, 'Uncategorised') AS category, COALESCE(l.memo, '') AS memo, l.value AS value
  FROM lines l JOIN accounts a ON a.id = l.account_id
  LEFT JOIN payees p ON p.id = l.payee_id
  LEFT JOIN categories c ON c.id = l.category_id
  LEFT JOIN categories pc ON pc.id = c.parent_id
  WHERE l.status = 'normal'
    AND (:start IS NULL OR l.date >= :start) AND (:end IS NULL OR l.date <= :end)
)sql";

// How the reports class a line (the same rules as their own queries).
constexpr const char* KIND = "COALESCE(c.kind, CASE WHEN l.value > 0 THEN 'income' ELSE 'expense' END)";
// Compares against the name as the table shows it, so a row labelled "Uncategorised" finds lines
// that have no category at all; :name must be bound.
constexpr const char* NAMED = "COALESCE(c.name, 'Uncategorised') = :name";
// Case-insensitive, and it matches either the line's own category or its parent (pc, joined in
// LINES), so a child of "Interest" counts too.
constexpr const char* INTEREST =
    "(c.name COLLATE NOCASE = 'Interest' OR pc.name COLLATE NOCASE = 'Interest')";
// Both spellings count; tax_line_source adds AND NOT INTEREST so a line already counted as
// interest is not counted again as a dividend.
constexpr const char* DIVIDEND =
    "(c.name COLLATE NOCASE IN ('Dividends', 'Dividend') OR pc.name COLLATE NOCASE IN ('Dividends', "
    "'Dividend'))";

// The extra condition and the parameters it may name. run_lines binds only the fields that are
// set, so a condition naming :month without month set leaves it NULL under SQLite's rules and
// matches nothing.
struct Query {
  std::string where;  // appended to LINES with AND
  std::optional<std::string> name = std::nullopt;
  std::optional<std::string> month = std::nullopt;
  std::optional<std::int64_t> account_id = std::nullopt;
  bool negate = false;  // money out shown positive
};

void run_lines(Db& db, const Query& q, const std::optional<std::string>& start,
               const std::optional<std::string>& end, FigureSource& out) {
  // The condition follows LINES' final WHERE, so it can use l, c and pc; rows come back in date
  // order, then by id.
  SQLite::Statement st(db, std::string(LINES) + " AND " + q.where + " ORDER BY l.date, l.id");
  // An unset bound stays NULL, which LINES reads as no bound on that side.
  if (start) st.bind(":start", *start);
  if (end) st.bind(":end", *end);
  if (q.name) st.bind(":name", *q.name);
  if (q.month) st.bind(":month", *q.month);
  if (q.account_id) st.bind(":account", *q.account_id);
  while (st.executeStep()) {
    // The value already has liability accounts flipped in SQL; negate flips it once more, for
    // display only.
    const Pence value = st.getColumn("value").getInt64();
    out.lines.push_back({st.getColumn("id").getInt64(), st.getColumn("date").getString(),
                         st.getColumn("account").getString(), st.getColumn("payee").getString(),
                         st.getColumn("category").getString(), st.getColumn("memo").getString(),
                         q.negate ? neg_pence(value) : value});
  }
}

// Whole rows by id, as the Gift Aid, gift and ISA figures count them.
void run_ids(Db& db, const std::vector<std::int64_t>& ids, bool negate, FigureSource& out) {
  // Unlike LINES, each row is taken whole with its own amount, whatever its status, splits or
  // transfer link. A split row with no category of its own shows "Split".
  SQLite::Statement st(db, R"sql(
    SELECT t.id AS id, t.date AS date, a.name AS account, COALESCE(p.name, '') AS payee,
           COALESCE(c.name, CASE WHEN EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id)
                                 THEN 'Split' ELSE '' END) AS category,
           COALESCE(t.memo, '') AS memo,
           CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS value
    FROM transactions t JOIN accounts a ON a.id = t.account_id
    LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN categories c ON c.id = t.category_id
    WHERE t.id = :id)sql");
  for (const std::int64_t id : ids) {
    // The statement must be reset before it is rebound for the next id.
    st.reset();
    st.bind(":id", id);
    // An id with no row is skipped, so fewer lines than ids may come back.
    if (!st.executeStep()) continue;
    const Pence value = st.getColumn("value").getInt64();
    out.lines.push_back({id, st.getColumn("date").getString(), st.getColumn("account").getString(),
                         st.getColumn("payee").getString(), st.getColumn("category").getString(),
                         st.getColumn("memo").getString(), negate ? neg_pence(value) : value});
  }
}

std::optional<FigureSource> tax_line_source(Db& db, const TaxSummaryLine& line, int year) {
  // The figure is the line's amount; total starts at 0 and is summed by figure_source from the
  // lines found.
  FigureSource out{line.section + " \u2014 " + line.item, line.amount, {}, 0};
  const std::optional<std::string> start = tax_year_start(year);
  const std::optional<std::string> end = tax_year_end(year);
  const std::string kind = std::string(KIND);
  // "Total income" takes every income line in the tax year; any other Income item matches by
  // category name.
  if (line.section == "Income") {
    if (line.item == "Total income") {
      run_lines(db, {.where = kind + " = 'income'"}, start, end, out);
    } else {
      run_lines(db, {.where = kind + " = 'income' AND " + NAMED, .name = line.item}, start, end, out);
    }
  } else if ((line.section == "Interest" || line.section == "Dividends") && line.account_id) {
    const std::string which =
        line.section == "Interest" ? std::string(INTEREST) : std::string(DIVIDEND) + " AND NOT " + INTEREST;
    run_lines(db,
              {.where = "c.kind = 'income' AND l.account_id = :account AND " + which,
               .account_id = line.account_id},
              start, end, out);
  } else if (!line.transaction_ids.empty()) {
    // Donations and gifts are money paid out; ISA subscriptions money paid in.
    run_ids(db, line.transaction_ids, line.section == "Gift Aid" || line.section == "Gifts", out);
  } else {
    // A line with no account and no ids has nothing to trace.
    return std::nullopt;
  }
  return out;
}

}  // namespace

bool traces_rows(std::string_view label) {
  const std::string_view code = report_code(label);
  return code == "income" || code == "spend" || code == "tax-summary";
}

std::optional<FigureSource> figure_source(Db& db, std::string_view label, std::string_view period,
                                          std::size_t row) {
  if (!traces_rows(label)) return std::nullopt;
  // The default filters apply, and the chart's display list is skipped because only rows are read.
  const DrawPlan plan = report_figures(db, label, period);
  std::optional<FigureSource> out;
  if (const auto* lines = std::get_if<std::vector<TaxSummaryLine>>(&plan.rows)) {
    // A row past the end, or a plan without a tax year, traces to nothing.
    if (row >= lines->size() || !plan.tax_year) return std::nullopt;
    out = tax_line_source(db, (*lines)[row], *plan.tax_year);
  } else {
    // The period is parsed again for its date bounds, because the plan keeps only its label.
    const Period covered = parse_period(period, clock::today());
    const std::string kind = std::string(KIND);
    if (const auto* months = std::get_if<std::vector<MonthIncomeExpense>>(&plan.rows)) {
      if (row >= months->size()) return std::nullopt;
      const MonthIncomeExpense& m = (*months)[row];
      out = FigureSource{m.month + " \u2014 net", m.net, {}, 0};
      run_lines(
          db,
          {.where = kind + " IN ('income', 'expense') AND substr(l.date, 1, 7) = :month", .month = m.month},
          covered.start, covered.end, *out);
    } else if (const auto* spent = std::get_if<std::vector<CategoryAmount>>(&plan.rows)) {
      if (row >= spent->size()) return std::nullopt;
      const CategoryAmount& c = (*spent)[row];
      out = FigureSource{c.name, c.amount_pence, {}, 0};
      run_lines(db, {.where = kind + " = 'expense' AND " + NAMED, .name = c.name, .negate = true},
                covered.start, covered.end, *out);
    }
  }
  if (out) {
    // The total is summed from the traced lines, independently of the report's figure, so
    // figure_source_text can flag a mismatch.
    for (const auto& line : out->lines) out->total = add_pence(out->total, line.amount);
  }
  return out;
}

std::string figure_source_text(const FigureSource& source) {
  std::string text = source.figure_label;
  if (source.figure) text += ": " + pence_to_str(*source.figure);
  text += "\n\n";
  if (source.lines.empty()) text += "No transactions.\n";
  for (const auto& line : source.lines) {
    text += line.date + "  " + pence_to_str(line.amount) + "  " + line.account;
    // A separator is added only before a part that is not empty, in the order category, payee,
    // memo.
    for (const std::string* part : {&line.category, &line.payee, &line.memo}) {
      if (!part->empty()) text += "  \u00b7  " + *part;
    }
    text += "\n";
  }
  const std::size_t count = source.lines.size();
  text += "\nTotal of " + std::to_string(count) + (count == 1 ? " transaction: " : " transactions: ") +
          pence_to_str(source.total) + "\n";
  // This is shown only when there is a figure and it differs from the rows' total, e.g. a figure
  // of 120.00 against a total of 150.00 from the rows.
  if (source.figure && *source.figure != source.total) {
    text += "The figure is " + pence_to_str(*source.figure) +
            ": part of these rows does not count towards it (see the report's note).\n";
  }
  return text;
}

}  // namespace hb::ledger::reports
