// The draw plan of each report: its figures, table records, caption and chart.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <type_traits>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/period.h"
#include "ledger/quote.h"
#include "ledger/plural.h"
#include "ledger/report_charts.h"
#include "ledger/trim.h"

namespace hb::ledger::reports {
namespace {

// Only the period's start and end reach the report queries; its label, month and year stay with
// the caller.
DateWindow window_of(const Period& period) { return {period.start, period.end}; }

// The period a report covers; an empty text is the report's own default.
Period period_for(std::string_view code, std::string_view text) {
  // Relative texts such as "This month" resolve against today's date. Blank or whitespace-only
  // text takes the report's default, and for the other reports it reaches parse_period as given.
  const std::string today = clock::today();
  if (detail::trim_view(text).empty()) {
    if (code == "budget") return parse_period("This month", today);
    if (code == "tax" || code == "tax-summary") return parse_period("This tax year", today);
  }
  return parse_period(text, today);
}

// "All ..." or an empty choice is no filter, and so is a name that no longer
// resolves, so the screen always builds.
bool _names_one(const std::string& name, std::string_view everything) {
  // For example, "All accounts" or "" gives false and "Savings" gives true. A true name that then
  // fails to resolve is dropped by the caller.
  return !name.empty() && name != everything;
}

void _plan_income(Db& db, DrawPlan& plan, const Period& period) {
  auto months = monthly_income_expense(db, window_of(period));
  for (const auto& month : months) {
    // Each month gives two bars in month order, in then out; the out bar holds the expense
    // negated. The caption relies on this pairing when it counts months as half the bars.
    plan.bars.push_back({month.month + " in", month.income});
    plan.bars.push_back({month.month + " out", -month.expense});
  }
  plan.rows = std::move(months);
  plan.chart = "bar";
}

void _plan_spending(Db& db, DrawPlan& plan, const Period& period) {
  auto breakdown = category_breakdown(db, "expense", window_of(period));
  for (const auto& line : breakdown) plan.items.push_back({line.name, line.amount_pence});
  // items keeps every category line, but pie_geometry drops values that are not positive, so
  // slices can be shorter than items.
  plan.slices = pie_geometry(plan.items);
  plan.rows = std::move(breakdown);
  plan.chart = "pie";
}

void _plan_net_worth(Db& db, DrawPlan& plan, const Period& period) {
  plan.points = net_worth_series(db, window_of(period));
  // The series is copied because points feeds the line chart and caption while rows feeds the
  // table.
  plan.rows = plan.points;
  plan.chart = "line";
}

// A calendar year's budget is the sum of its twelve months'.
std::vector<BudgetActual> _budget_year(Db& db, int year) {
  // Lines merge by category_id: the first month a category appears supplies its name and fields,
  // and later months add their limit and actual. Delta is recomputed from the sums rather than
  // added; e.g. limits 100+100 and actuals 80+130 give delta 200-210 = -10.
  std::vector<BudgetActual> lines;
  for (int month = 1; month <= 12; ++month) {
    char key[16];
    // Builds the "yyyy-mm" key, e.g. 2026 and 3 give "2026-03"; 16 bytes hold it for any int year.
    std::snprintf(key, sizeof key, "%04d-%02d", year, month);
    for (const auto& line : budget_vs_actual(db, key)) {
      auto found = std::find_if(lines.begin(), lines.end(),
                                [&](const BudgetActual& l) { return l.category_id == line.category_id; });
      if (found == lines.end()) {
        lines.push_back(line);
        continue;
      }
      found->limit_pence = add_pence(found->limit_pence, line.limit_pence);
      found->actual_pence = add_pence(found->actual_pence, line.actual_pence);
      found->delta_pence = sub_pence(found->limit_pence, found->actual_pence);
    }
  }
  // Ascending delta (limit minus actual) puts the most overspent categories first; ties go by
  // name.
  std::sort(lines.begin(), lines.end(), [](const BudgetActual& a, const BudgetActual& b) {
    if (a.delta_pence != b.delta_pence) return a.delta_pence < b.delta_pence;
    return a.name < b.name;
  });
  return lines;
}

void _plan_budget(Db& db, DrawPlan& plan, const Period& period) {
  std::vector<BudgetActual> lines;
  // A month is used when the period has one, otherwise a calendar year; All or a range is refused,
  // quoting the period's label.
  if (period.month) {
    lines = budget_vs_actual(db, *period.month);
  } else if (period.year) {
    lines = _budget_year(db, *period.year);
  } else {
    throw Error("Budget vs actual covers a month (2026-12) or a calendar year (2026), not " +
                hb::quoted(period.label));
  }
  for (const auto& line : lines) plan.bars.push_back({line.name, line.delta_pence});
  plan.rows = std::move(lines);
  plan.chart = "bar";
}

void _plan_tax_year(Db& db, DrawPlan& plan, const Period& period) {
  // The chart stays "none". plan.period is replaced by the tax-year title, so both the screen and
  // the caption show the year rather than the parsed label.
  const int year = tax_year_for(period, clock::today());
  const TaxYearSummary summary = tax_year_summary(db, year);
  plan.summary = summary;
  plan.rows = std::vector<TaxYearLine>{
      {"Money in", summary.income}, {"Money out", summary.expense}, {"Net", summary.net}};
  plan.tax_year = year;
  plan.period = tax_year_title(year);
}

void _plan_tax_summary(Db& db, DrawPlan& plan, const Period& period) {
  const int year = tax_year_for(period, clock::today());
  plan.rows = tax_summary(db, year).lines;
  plan.tax_year = year;
  plan.period = tax_year_title(year);
}

void _plan_transactions(Db& db, DrawPlan& plan, const ReportFilters& filters, std::string_view period,
                        std::optional<std::int64_t> unread_count) {
  // Rows stay an empty vector of the Transactions type, not monostate, so the table's kind is
  // still known. row_count then gives 0, which is why the caption reads rows_left_unread first.
  if (unread_count) {
    plan.rows = std::vector<ReportTransaction>{};
    plan.rows_left_unread = unread_count;
  } else {
    // The raw period text goes on to transaction_filter, which parses it again to narrow From and
    // To.
    plan.rows = transactions(db, transaction_filter(db, filters, period));
  }
}

// The plan; without `shapes` the chart's display list is left empty.
DrawPlan draw_plan(Db& db, std::string_view label, std::string_view period, const ReportFilters& filters,
                   std::optional<std::int64_t> unread_count, bool shapes) {
  // Each code runs at most one filler. An unknown label keeps chart "none" and the parsed label,
  // and falls through to the caption "Tax year totals". The caption is built after the filler
  // because it reads the bars, items, points, rows and period.
  DrawPlan plan;
  const std::string_view code = report_code(label);
  const Period covered = period_for(code, period);
  // This is set first so the tax-year fillers can overwrite it with their title.
  plan.period = covered.label;
  if (code == "income") _plan_income(db, plan, covered);
  if (code == "spend") _plan_spending(db, plan, covered);
  if (code == "networth") _plan_net_worth(db, plan, covered);
  if (code == "budget") _plan_budget(db, plan, covered);
  if (code == "tax") _plan_tax_year(db, plan, covered);
  if (code == "tax-summary") _plan_tax_summary(db, plan, covered);
  if (code == "transactions") _plan_transactions(db, plan, filters, period, unread_count);
  plan.caption = _chart_caption(code, plan);
  if (shapes) plan.shapes = chart_shapes(plan);
  return plan;
}

}  // namespace

TransactionFilter transaction_filter(Db& db, const ReportFilters& filters, std::string_view period) {
  TransactionFilter filter;
  // An empty From or To is no bound, not a bound that no date can meet.
  filter.start = _bound(filters.start);
  filter.end = _bound(filters.end);
  // The period narrows From and To further: the later start, the earlier end.
  const Period covered = parse_period(period, clock::today());
  // The optional dates compare as text, which orders same-form yyyy-mm-dd dates by time. For
  // example, a From of 2026-01-01 and a period starting 2026-03-01 keep 2026-03-01.
  if (covered.start && (!filter.start || *covered.start > *filter.start)) filter.start = covered.start;
  if (covered.end && (!filter.end || *covered.end < *filter.end)) filter.end = covered.end;
  if (_names_one(filters.account_name, ALL_ACCOUNTS)) {
    // An account name that no longer resolves leaves account_id unset, so every account is shown.
    if (const auto account = get_raw(db, filters.account_name)) filter.account_id = account->id;
  }
  if (_names_one(filters.category_name, ALL_CATEGORIES)) {
    filter.category_id = get_category_id_by_label(db, filters.category_name);
  }
  filter.include_void = filters.audit;
  return filter;
}

std::string_view report_code(std::string_view label) {
  // This matches labels only, in the choices' order; passing a code gives "none".
  for (const auto& choice : REPORT_CHOICES) {
    if (choice.label == label) return choice.code;
  }
  return "none";
}

std::string_view chosen_report(std::string_view label) {
  return report_code(label) == "none" ? REPORT_DEFAULT : label;
}

std::size_t row_count(const ReportRows& rows) {
  return std::visit(
      [](const auto& list) -> std::size_t {
        // monostate, the kind no filler replaced, counts as 0 rows; every other alternative is a
        // vector.
        if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) {
          return 0;
        } else {
          return list.size();
        }
      },
      rows);
}

DrawPlan report_draw_plan(Db& db, std::string_view label, std::string_view period,
                          const ReportFilters& filters) {
  return draw_plan(db, label, period, filters, std::nullopt, true);
}

DrawPlan report_draw_plan_unread(Db& db, std::string_view label, std::string_view period,
                                 const ReportFilters& filters, std::int64_t row_count) {
  return draw_plan(db, label, period, filters, row_count, true);
}

DrawPlan report_figures(Db& db, std::string_view label, std::string_view period,
                        const ReportFilters& filters) {
  return draw_plan(db, label, period, filters, std::nullopt, false);
}

std::string _chart_caption(std::string_view code, const DrawPlan& plan) {
  if (code == "income") {
    // The income filler pushes two bars per month, so 24 bars give "12 months".
    return "Monthly money in vs money out \u2014 " +
           count_of(static_cast<std::int64_t>(plan.bars.size() / 2), "month");
  }
  if (code == "spend") {
    // Every line of the table, those with nothing spent (no slice) too.
    return "Money out by category \u2014 " +
           count_of(static_cast<std::int64_t>(plan.items.size()), "category", "categories");
  }
  if (code == "networth") {
    return "Net worth after each transaction date \u2014 " +
           count_of(static_cast<std::int64_t>(plan.points.size()), "point");
  }
  if (code == "budget") return "Budget limit vs actual spend";
  if (code == "tax-summary") return "Tax-year summary " + plan.period.value_or("");
  if (code == "transactions") {
    // rows_left_unread is used when set, because the rows vector is empty then.
    return transactions_caption(static_cast<std::size_t>(
        plan.rows_left_unread.value_or(static_cast<std::int64_t>(row_count(plan.rows)))));
  }
  if (code == "tax") return "Tax year " + plan.period.value_or("");
  // This is reached for the "none" code.
  return "Tax year totals";
}

std::string transactions_caption(std::size_t count) { return "Transactions \u2014 " + std::to_string(count); }

}  // namespace hb::ledger::reports
