// How long the Reports screen takes to rebuild on the generated 100k ledger,
// one report at a time: the pane (the report's plan and table, the net worth
// line, the drop-downs), the window realised from it and the chart painted.
// "x_query" is that rebuild over the report's own ledger query, measured in
// the same run; the target is at most 3.
#ifdef HB_BENCH_UI
#include <benchmark/benchmark.h>

#include <string>

#include "bench_qt.h"
#include "cases.h"
#include "data.h"
#include "gui/window.h"
#include "ledger/period.h"
#include "ledger/report_charts.h"
#include "ledger/reports.h"
#include "ledger/tax_summary.h"
#include "ui/screens/reports.h"

namespace {

namespace reports = hb::ledger::reports;
using hb::bench::app;
using hb::bench::seconds_per;

hb::bench::Env& env() { return hb::bench::env_for(hb::bench::size_named("100k")); }

// The tax year the ledger's last month falls in (near enough: the calendar year).
std::string tax_year(const hb::bench::Env& e) { return e.budget_period.substr(0, 4); }

// The one query each report rests on, as the plan calls it.
void report_query(hb::bench::Env& e, std::string_view code) {
  hb::ledger::Db& db = *e.db;
  if (code == "income") benchmark::DoNotOptimize(reports::monthly_income_expense(db));
  if (code == "spend") benchmark::DoNotOptimize(reports::category_breakdown(db, "expense"));
  if (code == "networth") benchmark::DoNotOptimize(reports::net_worth_series(db));
  if (code == "budget") benchmark::DoNotOptimize(reports::budget_vs_actual(db, e.budget_period));
  if (code == "tax") benchmark::DoNotOptimize(reports::tax_year_summary(db, std::stoi(tax_year(e))));
  if (code == "transactions") benchmark::DoNotOptimize(reports::transactions(db));
  if (code == "tax-summary") benchmark::DoNotOptimize(hb::ledger::tax_summary(db, std::stoi(tax_year(e))));
}

hb::ui::ReportsView view_of(const hb::bench::Env& e, std::string_view label) {
  // The period each query above covers: the month for the budget, the tax
  // year for the tax reports, the whole ledger for the rest.
  const std::string_view code = reports::report_code(label);
  const bool tax = code == "tax" || code == "tax-summary";
  return {.report = std::string(label),
          .period = tax                ? hb::ledger::tax_year_label(std::stoi(tax_year(e)))
                    : code == "budget" ? e.budget_period
                                       : std::string("All")};
}

// What the user waits for after pressing Show: pane, window and chart.
void rebuild(hb::bench::Env& e, std::string_view label) {
  reports::DrawPlan plan;
  hb::gui::Window window(hb::ui::reports_pane(*e.db, view_of(e, label), &plan),
                         {.title = "bench", .show = false});
  hb::ui::paint_chart(window, plan);
  benchmark::DoNotOptimize(window.natural_size());
}

void BM_ReportsRebuild(benchmark::State& state, std::size_t report) {
  (void)app();
  hb::bench::Env& e = env();
  const auto& choice = reports::REPORT_CHOICES.at(report);
  for (auto _ : state) rebuild(e, choice.label);
  const double query = seconds_per([&] { report_query(e, choice.code); }, 3);
  const double screen = seconds_per([&] { rebuild(e, choice.label); }, 3);
  state.counters["query_ms"] = query * 1000;
  state.counters["x_query"] = screen / query;
}
// One name per report, so the results table lists each.
BENCHMARK_CAPTURE(BM_ReportsRebuild, income, 0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportsRebuild, spend, 1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportsRebuild, networth, 2)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportsRebuild, budget, 3)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportsRebuild, tax, 4)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportsRebuild, tax_summary, 6)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportsRebuild, transactions, 5)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
