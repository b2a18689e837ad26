/*
 * Builds the Reports pane: net worth, the report and period picker, the report's caption and
 * table, a ledger search and the export buttons. The shown report comes from ReportsView through
 * chosen_report, and its figures from a reports::DrawPlan that reports_pane also hands back
 * through plan_out. The Transactions report is read page by page: a TransactionsSource wraps
 * TransactionPages and the plan gets only the row count, while other reports carry their rows in
 * the plan. A ledger::Error about the period becomes a plan whose caption holds the message.
 */
#include "ui/screens/reports.h"

#include <algorithm>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/money.h"
#include "ledger/pages.h"
#include "ledger/period.h"
#include "ledger/plural.h"
#include "ledger/report_sources.h"
#include "ledger/report_table.h"
#include "ui/blocks.h"

namespace hb::ui {
namespace {

namespace reports = ledger::reports;

constexpr int REPORT_ROWS_VISIBLE = 10;
constexpr int SEARCH_ROWS_VISIBLE = 8;

// A read-only drop-down shows one of its items: a remembered name that is no
// longer offered (an account archived since) falls back to the first.
std::string preset(const std::vector<std::string>& items, const std::string& stored) {
  // items must not be empty; both callers put an "all" entry first, so front() always exists
  // there.
  if (std::find(items.begin(), items.end(), stored) != items.end()) return stored;
  return items.front();
}

gui::Row net_worth_line(ledger::Db& db) {
  // Net worth is coloured by its sign through balance_colour.
  const ledger::Totals totals = ledger::totals(db);
  return {
      gui::Text("Net worth: " + pence_to_str(totals.net),
                {.font = gui::sans(13, gui::FontStyle::Bold), .colour = balance_colour(totals.net)}),
      // Money owed as Home shows it: what is owed, positive while owed.
      gui::Text(
          "Assets " + pence_to_str(totals.assets) + "   \u2022   Money owed " + pence_to_str(totals.owed),
          {.font = gui::sans(10), .colour = P.muted}),
  };
}

gui::Row report_picker(const std::string& shown, const std::string& period) {
  std::vector<std::string> labels;
  for (const auto& choice : reports::REPORT_CHOICES) labels.emplace_back(choice.label);
  return {
      gui::Text("Report", {.width = 7}),
      gui::Combo(REP_KIND, std::move(labels), shown, {.width = 26}),
      gui::Text("Period", {.width = 7}),
      gui::EditableCombo(REP_PERIOD, {ledger::PERIOD_PRESETS.begin(), ledger::PERIOD_PRESETS.end()}, period,
                         {.width = 22,
                          .tooltip = "A month 2026-12, a year 2026, a tax year 2025/26, a range "
                                     "2026-01-01..2026-03-31, All, or a preset"}),
      gui::Button("Show", "ACT:REPORT", PRIMARY),
  };
}

gui::Row transaction_filters(ledger::Db& db, const reports::ReportFilters& filters) {
  // A stored account or category that is no longer listed shows the leading "all" entry instead.
  std::vector<std::string> accounts{std::string(reports::ALL_ACCOUNTS)};
  for (const auto& account : ledger::list_accounts(db)) accounts.push_back(account.name);
  std::vector<std::string> categories{std::string(reports::ALL_CATEGORIES)};
  for (auto& category : ledger::list_categories(db)) categories.push_back(std::move(category.label));
  std::string account = preset(accounts, filters.account_name);
  std::string category = preset(categories, filters.category_name);
  return {
      gui::Text("From", {.width = 4}),
      gui::Input(REP_DATE_FROM, filters.start,
                 {.width = 10, .tooltip = "First date, day first: 1/4/2026, 1 Apr 2026 or today"}),
      gui::Text("to", {.width = 3}),
      gui::Input(REP_DATE_TO, filters.end,
                 {.width = 10, .tooltip = "Last date, day first: 30/4/2026, 30 Apr 2026 or today"}),
      gui::Combo(REP_ACCOUNT, std::move(accounts), std::move(account), {.width = 18}),
      gui::Combo(REP_CATEGORY, std::move(categories), std::move(category), {.width = 18}),
      gui::Check("Audit view", REP_AUDIT, filters.audit, {.tooltip = "Show voided transactions"}),
  };
}

// The Transactions report's rows as the table asks for them: a ledger of a
// million rows is never read whole to show ten.
class TransactionsSource : public gui::TableSource {
 public:
  // The pages object keeps the filter for every later count and rows call.
  TransactionsSource(ledger::Db& db, reports::TransactionFilter filter) : pages_(db, std::move(filter)) {}
  [[nodiscard]] std::size_t row_count() const override { return static_cast<std::size_t>(pages_.count()); }
  [[nodiscard]] std::vector<std::vector<std::string>> rows(std::size_t first, std::size_t count) override {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : pages_.rows(static_cast<std::int64_t>(first), static_cast<std::int64_t>(count)))
      out.push_back(reports::transaction_cells(row));
    return out;
  }

 private:
  ledger::TransactionPages pages_;
};

gui::Row search_results(ledger::Db& db, const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  // Empty text runs no query, but the table is still built so its row count can be read below.
  if (!text.empty()) {
    for (auto& r : report_search(db, text)) {
      rows.push_back({std::move(r.date), pence_to_str(r.amount_pence), std::move(r.memo), std::move(r.payee),
                      std::move(r.account)});
    }
  }
  return _table({"Date", "Amount", "Memo", "Payee", "Account"}, std::move(rows), {11, 13, 30, 16, 16},
                REP_SEARCH_TABLE, SEARCH_ROWS_VISIBLE);
}

// A report that cannot cover the period asked for (Budget vs actual over a
// tax year) shows why in its caption instead of figures.
reports::DrawPlan unreadable_period(const ledger::Error& e) {
  // Only the caption is set, so the plan's other fields stay at their defaults.
  reports::DrawPlan plan;
  plan.caption = e.what();
  return plan;
}

}  // namespace

std::string shown_report(const ReportsView& view) {
  return std::string(reports::chosen_report(view.report.value_or("")));
}

reports::DrawPlan shown_plan(ledger::Db& db, const ReportsView& view) {
  try {
    return reports::report_draw_plan(db, shown_report(view), view.period.value_or(""),
                                     view.tx_filters.value_or(reports::ReportFilters{}));
  } catch (const ledger::Error& e) {
    return unreadable_period(e);
  }
}

std::vector<reports::SearchResult> report_search(ledger::Db& db, std::string_view text, int limit) {
  return reports::search(db, text, limit);
}

std::string _this_month() { return clock::today().substr(0, 7); }

// Budget opens on this month and both tax reports on this tax year; any other code, an unknown one
// included, gets All.
std::string default_period(std::string_view report) {
  const std::string_view code = reports::report_code(report);
  if (code == "budget") return "This month";
  if (code == "tax" || code == "tax-summary") return "This tax year";
  return "All";
}

gui::Layout reports_pane(ledger::Db& db, const ReportsView& view, reports::DrawPlan* plan_out) {
  const std::string shown = shown_report(view);
  const reports::ReportFilters filters = view.tx_filters.value_or(reports::ReportFilters{});
  // The Transactions report's rows are read as they scroll into view.
  std::shared_ptr<TransactionsSource> paged;
  // Only this report is paged; its filter is built first so the row count can go into the plan.
  if (reports::report_code(shown) == "transactions") {
    reports::TransactionFilter filter;
    try {
      filter = reports::transaction_filter(db, filters, view.period.value_or(""));
    } catch (const ledger::Error&) {
      // An unreadable period falls back to a filter without a period, so rows still list.
      filter = reports::transaction_filter(db, filters);  // the caption says what was wrong
    }
    paged = std::make_shared<TransactionsSource>(db, std::move(filter));
  }
  reports::DrawPlan plan;
  try {
    // The paged path needs its own catch; shown_plan already turns a period error into a caption.
    plan = paged ? reports::report_draw_plan_unread(db, shown, view.period.value_or(""), filters,
                                                    static_cast<std::int64_t>(paged->row_count()))
                 : shown_plan(db, view);
  } catch (const ledger::Error& e) {
    plan = unreadable_period(e);
  }
  // The paged table uses only the headings and widths from this; the rows are used only by unpaged
  // reports.
  reports::PlanTable table = reports::_plan_table(plan, shown);
  const std::string search = view.search.value_or("");

  gui::Layout layout =
      _title("Reports", std::string("Figures are computed live from the ledger — nothing cached."));
  layout.push_back(net_worth_line(db));
  // The box shows what the figures cover: the typed period, or the report's own default.
  layout.push_back(
      report_picker(shown, view.period && !view.period->empty() ? *view.period : default_period(shown)));
  if (reports::report_code(shown) == "transactions") {
    layout.push_back(transaction_filters(db, filters));
  }
  for (auto& row : _chart_cell()) layout.push_back(std::move(row));
  layout.push_back({gui::Text(plan.caption, {.key = REP_CAPTION, .font = gui::sans(9), .colour = P.muted})});
  if (paged) {
    layout.push_back(_paged_table(std::move(table.headings), std::move(paged), std::move(table.widths),
                                  REP_TABLE, REPORT_ROWS_VISIBLE));
  } else {
    // A figure that is a sum of transactions opens them on double-click or Return.
    const bool traced = reports::traces_rows(shown);
    // traced both enables opening from the table and adds the button below, so the two appear
    // together.
    layout.push_back(_table(std::move(table.headings), std::move(table.rows), std::move(table.widths),
                            REP_TABLE, REPORT_ROWS_VISIBLE, std::nullopt, traced));
    if (traced) {
      layout.push_back({
          gui::Button("Show transactions", "ACT:REP_SOURCE", QUIET,
                      {.tooltip = "The transactions behind the selected row's figure"}),
          gui::Text("Select a row and press Show transactions, or double-click it.",
                    {.font = gui::sans(9), .colour = P.muted}),
      });
    }
  }

  layout.push_back(
      {gui::Text("Search the ledger", {.font = gui::sans(10, gui::FontStyle::Bold), .colour = P.dark})});
  gui::Row results = search_results(db, search);
  // Read before results is moved into the layout; search_results puts the table first in its row.
  const std::size_t matches = results.front().table.rows.size();
  layout.push_back({
      gui::Input(REP_SEARCH, search,
                 {.width = 40, .tooltip = "Text in a memo, payee or category", .bind_return_key = true}),
      gui::Button("Search", "ACT:REP_SEARCH", QUIET),
      gui::Text(
          search.empty() ? std::string() : count_of(static_cast<std::int64_t>(matches), "match", "matches"),
          {.key = REP_SEARCH_NOTE, .colour = P.muted, .expand_x = true}),
  });
  layout.push_back(std::move(results));
  layout.push_back({
      gui::Button("Print", "ACT:REP_PRINT", QUIET),
      gui::Button("PDF", "ACT:REP_PDF", QUIET),
      gui::Button("CSV", "ACT:REP_CSV", QUIET),
      gui::Push(),
  });
  layout.push_back(_todo(REPORTS_HINT));
  // When plan_out is given it receives the plan this pane was drawn from.
  if (plan_out) *plan_out = std::move(plan);
  return layout;
}

}  // namespace hb::ui
