#pragma once
// The Reports screen: the household's net worth at a glance, one report at a
// time with its chart and table (the Transactions report with its filters),
// and a free-text search of the ledger. Read-only: Show, Search, Print, PDF
// and CSV raise actions the shell handles. Every figure is computed afresh.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ledger/report_charts.h"
#include "ledger/reports.h"

namespace hb::gui {
class Window;
}

namespace hb::ui {

inline constexpr const char* REP_KIND = "-REP-KIND-";
inline constexpr const char* REP_PERIOD = "-REP-PERIOD-";
inline constexpr const char* REP_DATE_FROM = "-REP-DATE-FROM-";
inline constexpr const char* REP_DATE_TO = "-REP-DATE-TO-";
inline constexpr const char* REP_ACCOUNT = "-REP-ACCOUNT-";
inline constexpr const char* REP_CATEGORY = "-REP-CATEGORY-";
inline constexpr const char* REP_AUDIT = "-REP-AUDIT-";
inline constexpr const char* REP_CHART = "-REP-CHART-";
inline constexpr const char* REP_CAPTION = "-REP-CAPTION-";
inline constexpr const char* REP_TABLE = "-REP-TABLE-";
inline constexpr const char* REP_SEARCH = "-REP-SEARCH-";
inline constexpr const char* REP_SEARCH_NOTE = "-REP-SEARCH-NOTE-";
inline constexpr const char* REP_SEARCH_TABLE = "-REP-SEARCH-TABLE-";

inline constexpr std::string_view REPORTS_HINT =
    "Charts are drawn live on the Graph above — pick a report and press Show.";

// What the shell keeps for this screen; anything absent is the default.
struct ReportsView {
  std::optional<std::string> report = std::nullopt;  // a label; anything else shows REPORT_DEFAULT
  std::optional<std::string> period = std::nullopt;
  std::optional<std::string> search = std::nullopt;
  std::optional<ledger::reports::ReportFilters> tx_filters = std::nullopt;
};

// The pane. With `plan_out` the draw plan it was built from is handed back,
// so the chart can be painted without computing the report twice.
[[nodiscard]] gui::Layout reports_pane(ledger::Db& db, const ReportsView& view = {},
                                       ledger::reports::DrawPlan* plan_out = nullptr);

// The report a stored label shows, and its draw plan from the stored period and filters.
[[nodiscard]] std::string shown_report(const ReportsView& view);
[[nodiscard]] ledger::reports::DrawPlan shown_plan(ledger::Db& db, const ReportsView& view);

// The ledger search behind the results table: newest first, at most `limit`.
[[nodiscard]] std::vector<ledger::reports::SearchResult> report_search(
    ledger::Db& db, std::string_view text, int limit = ledger::reports::SEARCH_LIMIT);

// What an empty period box means for a report: This month for Budget vs
// actual, This tax year for the tax-year reports, All for the rest.
[[nodiscard]] std::string default_period(std::string_view report);

// Today's month as YYYY-MM.
[[nodiscard]] std::string _this_month();

// The rows holding the chart canvas: white, 760 x 300 by default, raising no events.
[[nodiscard]] gui::Layout _chart_cell(int width = ledger::reports::CHART_WIDTH,
                                      int height = ledger::reports::CHART_HEIGHT);

// The plan's chart as the canvas's display list, starting with an erase.
[[nodiscard]] gui::DisplayList chart_display_list(const ledger::reports::DrawPlan& plan);

// Erases the window's chart canvas and paints the plan's chart on it (chart
// "none" leaves it blank). Call once the window exists.
void paint_chart(gui::Window& window, const ledger::reports::DrawPlan& plan);

}  // namespace hb::ui
