#pragma once
// Report choices, chart geometry and the draw plan of a report: plain data the
// Reports screen lays out and paints without computing anything itself.
//
// The plan carries, besides the figures, the chart as a display list
// (`shapes`) on the 760 x 300 canvas, whose origin is the bottom-left corner
// and whose y grows upward. Colours are "#rrggbb" texts taken from the
// program's palette; only pixel positions are real numbers.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/reports.h"
#include "ledger/tax_summary.h"

namespace hb::ledger::reports {

struct ReportChoice {
  std::string_view code;
  std::string_view label;
};

// In the order the screen offers them; the code only picks the caption.
inline constexpr std::array<ReportChoice, 7> REPORT_CHOICES{{
    {"income", "Income vs expense"},
    {"spend", "Spending by category"},
    {"networth", "Net worth"},
    {"budget", "Budget vs actual"},
    {"tax", "Tax year"},
    {"transactions", "Transactions"},
    {"tax-summary", "Tax-year summary"},
}};
inline constexpr std::string_view REPORT_DEFAULT = "Income vs expense";

// The code of a report label, or "none" for a label outside the choices.
[[nodiscard]] std::string_view report_code(std::string_view label);
// The report shown for a stored label: the label when it is a choice, else REPORT_DEFAULT.
[[nodiscard]] std::string_view chosen_report(std::string_view label);

// Canvas size and the chart colours, from the palette.
inline constexpr int CHART_WIDTH = 760;
inline constexpr int CHART_HEIGHT = 300;
inline constexpr std::string_view CHART_FONT = "Helvetica";
inline constexpr std::string_view BAR_IN = "#17A673";              // money_in
inline constexpr std::string_view BAR_OUT = "#C2413B";             // money_out
inline constexpr std::string_view LINE_COLOUR = "#1B7F5A";         // mid_green
inline constexpr std::string_view AXIS_COLOUR = "#D3E4D9";         // selection
inline constexpr std::string_view SMALL_TEXT_COLOUR = "#5B6B63";   // muted
inline constexpr std::string_view LEGEND_TEXT_COLOUR = "#10231C";  // dark
inline constexpr std::string_view SLICE_OUTLINE = "#FFFFFF";       // white
// Twelve colours told apart at a glance, none near the white slice outline.
// A pie never repeats one: past twelve categories the smallest share one
// slice, "Other".
inline constexpr std::array<std::string_view, 12> PIE_COLOURS{"#1B7F5A", "#B7791F", "#C2413B", "#2B6CB0",
                                                              "#6B46C1", "#0F8A8A", "#D53F8C", "#5B6B63",
                                                              "#8C5A2B", "#7FA32A", "#1A365D", "#DD6B20"};
inline constexpr std::string_view PIE_OTHER = "Other";
inline constexpr std::string_view NOTHING_TO_CHART = "Nothing to chart yet.";

// A labelled amount: a bar of a bar chart, or an item of the pie's legend.
struct ChartValue {
  std::string label;
  Pence value = 0;
  bool operator==(const ChartValue&) const = default;
};

// In a frame whose x grows rightward from the left edge and y downward from the top.
struct Bar {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double value = 0;
};

// Degrees: 0 is three o'clock, angles grow counter-clockwise.
struct PieSlice {
  double start = 0;
  double extent = 0;
  double value = 0;
};

// One bar per pair in the same order; empty for no pairs. When a slot is no
// wider than twice the gap (37 or more bars across 740 pixels) the gap shrinks
// to a quarter of the slot, so every bar keeps half its slot: none comes out
// empty or with its right edge left of its left edge.
[[nodiscard]] std::vector<Bar> bar_geometry(const std::vector<ChartValue>& pairs, double width = 800,
                                            double height = 400, double gap = 10);
// Slices for the positive values only, clockwise from twelve o'clock in the given order.
[[nodiscard]] std::vector<PieSlice> pie_geometry(const std::vector<ChartValue>& pairs);

// One drawing instruction on the canvas (bottom-left origin).
struct ChartShape {
  enum class Kind { rectangle, pie_slice, line, oval, text };
  enum class Anchor { centre, top_left };
  Kind kind = Kind::rectangle;
  // rectangle, oval and pie slice: two opposite corners of the bounding box;
  // line: its two ends; text: the anchor point in (x0, y0).
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double start = 0, extent = 0;  // pie slice, degrees
  std::string fill;              // "#rrggbb"; empty for no fill
  std::string colour;            // outline, line or text colour
  double line_width = 1;
  std::string text;
  int font_size = 0;  // points of CHART_FONT
  Anchor anchor = Anchor::centre;
  // Text: the widest it may be painted, in pixels (0: no limit). A longer
  // text is cut short with an ellipsis, but never in its last `keep_tail`
  // bytes (a legend entry keeps its amount whole).
  double max_width = 0;
  std::size_t keep_tail = 0;
  bool operator==(const ChartShape&) const = default;
};

struct TaxYearLine {
  std::string label;  // "Money in", "Money out", "Net"
  Pence amount_pence = 0;
};

// The records behind the table under the chart, by report.
using ReportRows =
    std::variant<std::monostate, std::vector<MonthIncomeExpense>, std::vector<CategoryAmount>,
                 std::vector<NetWorthPoint>, std::vector<BudgetActual>, std::vector<TaxYearLine>,
                 std::vector<ReportTransaction>, std::vector<TaxSummaryLine>>;
[[nodiscard]] std::size_t row_count(const ReportRows& rows);

struct DrawPlan {
  std::string chart = "none";         // "bar", "pie", "line" or "none"
  std::vector<ChartValue> bars;       // bar charts
  std::vector<PieSlice> slices;       // pie
  std::vector<ChartValue> items;      // pie: the full breakdown, slices or not
  std::vector<NetWorthPoint> points;  // line
  ReportRows rows;
  std::optional<TaxYearSummary> summary = std::nullopt;  // tax year
  // The period the figures cover, as shown: "All", "2026-12", "2026", a
  // range, or for the tax-year reports the title "2025/26 (6 April 2025 – 5 April 2026)".
  std::optional<std::string> period = std::nullopt;
  std::optional<int> tax_year = std::nullopt;  // the tax-year reports' year
  std::string caption;
  std::vector<ChartShape> shapes;  // what the canvas paints, in order
  // The Transactions report's row count when its rows were left to be read a
  // page at a time (TransactionPages) instead of into `rows`.
  std::optional<std::int64_t> rows_left_unread = std::nullopt;
};

// The filters of the Transactions report as the screen holds them.
struct ReportFilters {
  std::string start = {};  // empty: no bound
  std::string end = {};
  std::string account_name = {};   // "All accounts", empty or unknown: every account
  std::string category_name = {};  // "All categories", empty or unknown: every category
  bool audit = false;              // include void rows
};

inline constexpr std::string_view ALL_ACCOUNTS = "All accounts";
inline constexpr std::string_view ALL_CATEGORIES = "All categories";

// The plan of a report label over a period as parse_period reads it (Error
// for one it cannot read). An empty period is All, except for "Budget vs
// actual" (this month) and the tax-year reports (this tax year). "Budget vs
// actual" takes a month or a calendar year; the tax-year reports show the
// tax year the period ends in; the Transactions report keeps only the rows
// inside both the period and its own From and To.
[[nodiscard]] DrawPlan report_draw_plan(Db& db, std::string_view label, std::string_view period = {},
                                        const ReportFilters& filters = {});
// The same plan for a screen that reads the Transactions report's rows a page
// at a time (TransactionPages): they are not read here, and `row_count` (the
// pages' count) goes into rows_left_unread and the caption.
[[nodiscard]] DrawPlan report_draw_plan_unread(Db& db, std::string_view label, std::string_view period,
                                               const ReportFilters& filters, std::int64_t row_count);
// The same plan without the chart's display list (`shapes` left empty), for a
// caller that prints the figures and draws no chart: at one point per
// transaction date the chart is most of the work.
[[nodiscard]] DrawPlan report_figures(Db& db, std::string_view label, std::string_view period = {},
                                      const ReportFilters& filters = {});

// The line under the chart, by report code.
[[nodiscard]] std::string _chart_caption(std::string_view code, const DrawPlan& plan);
// The Transactions report's line, for that many rows.
[[nodiscard]] std::string transactions_caption(std::size_t count);

// The rows the Transactions report's filters choose, as its query takes them.
// The period (as parse_period reads it) narrows its From and To further.
[[nodiscard]] TransactionFilter transaction_filter(Db& db, const ReportFilters& filters,
                                                   std::string_view period = {});

// The display list for a plan's chart; empty for chart "none".
[[nodiscard]] std::vector<ChartShape> chart_shapes(const DrawPlan& plan);

}  // namespace hb::ledger::reports
