// The draw plan of each report: its figures, table records, caption and chart.
#include <algorithm>
#include <cctype>
#include <type_traits>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/plural.h"
#include "ledger/report_charts.h"

namespace hb::ledger::reports {
namespace {

bool _is_year(std::string_view text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "All ..." or an empty choice is no filter, and so is a name that no longer
// resolves, so the screen always builds.
bool _names_one(const std::string& name, std::string_view everything) {
  return !name.empty() && name != everything;
}

void _plan_income(Db& db, DrawPlan& plan) {
  auto months = monthly_income_expense(db);
  for (const auto& month : months) {
    plan.bars.push_back({month.month + " in", month.income});
    plan.bars.push_back({month.month + " out", -month.expense});
  }
  plan.rows = std::move(months);
  plan.chart = "bar";
}

void _plan_spending(Db& db, DrawPlan& plan) {
  auto breakdown = category_breakdown(db, "expense");
  for (const auto& line : breakdown) plan.items.push_back({line.name, line.amount_pence});
  plan.slices = pie_geometry(plan.items);
  plan.rows = std::move(breakdown);
  plan.chart = "pie";
}

void _plan_net_worth(Db& db, DrawPlan& plan) {
  plan.points = net_worth_series(db);
  plan.rows = plan.points;
  plan.chart = "line";
}

void _plan_budget(Db& db, DrawPlan& plan, std::string_view period) {
  const std::string month = period.empty() ? clock::today().substr(0, 7) : std::string(period);
  auto lines = budget_vs_actual(db, month);
  for (const auto& line : lines) plan.bars.push_back({line.name, line.delta_pence});
  plan.rows = std::move(lines);
  plan.chart = "bar";
}

void _plan_tax_year(Db& db, DrawPlan& plan, std::string_view period) {
  const int year = _is_year(period) ? std::stoi(std::string(period)) : tax_year_of(clock::today());
  const TaxYearSummary summary = tax_year_summary(db, year);
  plan.summary = summary;
  plan.rows = std::vector<TaxYearLine>{
      {"Money in", summary.income}, {"Money out", summary.expense}, {"Net", summary.net}};
  plan.period = _is_year(period) ? std::string(period) : std::to_string(year);
}

void _plan_transactions(Db& db, DrawPlan& plan, const ReportFilters& filters,
                        std::optional<std::int64_t> unread_count) {
  if (unread_count) {
    plan.rows = std::vector<ReportTransaction>{};
    plan.rows_left_unread = unread_count;
  } else {
    plan.rows = transactions(db, transaction_filter(db, filters));
  }
}

// The plan; without `shapes` the chart's display list is left empty.
DrawPlan draw_plan(Db& db, std::string_view label, std::string_view period, const ReportFilters& filters,
                   std::optional<std::int64_t> unread_count, bool shapes) {
  DrawPlan plan;
  const std::string_view code = report_code(label);
  if (code == "income") _plan_income(db, plan);
  if (code == "spend") _plan_spending(db, plan);
  if (code == "networth") _plan_net_worth(db, plan);
  if (code == "budget") _plan_budget(db, plan, period);
  if (code == "tax") _plan_tax_year(db, plan, period);
  if (code == "transactions") _plan_transactions(db, plan, filters, unread_count);
  plan.caption = _chart_caption(code, plan);
  if (shapes) plan.shapes = chart_shapes(plan);
  return plan;
}

}  // namespace

TransactionFilter transaction_filter(Db& db, const ReportFilters& filters) {
  TransactionFilter filter;
  // An empty From or To is no bound, not a bound that no date can meet.
  filter.start = _bound(filters.start);
  filter.end = _bound(filters.end);
  if (_names_one(filters.account_name, ALL_ACCOUNTS)) {
    if (const auto account = get_raw(db, filters.account_name)) filter.account_id = account->id;
  }
  if (_names_one(filters.category_name, ALL_CATEGORIES)) {
    filter.category_id = get_category_id_by_name(db, filters.category_name);
  }
  filter.include_void = filters.audit;
  return filter;
}

std::string_view report_code(std::string_view label) {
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
  if (code == "transactions") {
    return transactions_caption(static_cast<std::size_t>(
        plan.rows_left_unread.value_or(static_cast<std::int64_t>(row_count(plan.rows)))));
  }
  return "Tax year totals";
}

std::string transactions_caption(std::size_t count) { return "Transactions \u2014 " + std::to_string(count); }

}  // namespace hb::ledger::reports
