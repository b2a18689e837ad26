// Chart geometry, the canvas display list and the draw plan of each report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/report_charts.h"
#include "support/reports_fixture.h"

namespace hb::ledger::reports {
namespace {

using Kind = ChartShape::Kind;
using test::ReportsLedger;
using ReportPlans = ReportsLedger;

// Keeps the shapes of one kind in display-list order, as pointers into the caller's vector, so the
// result holds only while that vector lives unchanged.
std::vector<const ChartShape*> of_kind(const std::vector<ChartShape>& shapes, Kind kind) {
  std::vector<const ChartShape*> out;
  for (const auto& shape : shapes) {
    if (shape.kind == kind) out.push_back(&shape);
  }
  return out;
}

// Returns each text shape's string in drawing order, so one expectation checks both the labels and
// their order.
std::vector<std::string> texts(const std::vector<ChartShape>& shapes) {
  std::vector<std::string> out;
  for (const auto* shape : of_kind(shapes, Kind::text)) out.push_back(shape->text);
  return out;
}

// Each corner goes through EXPECT_DOUBLE_EQ, so it must match to within a few units in the last
// place, not within a looser tolerance.
void expect_box(const ChartShape& shape, double x0, double y0, double x1, double y1) {
  EXPECT_DOUBLE_EQ(shape.x0, x0);
  EXPECT_DOUBLE_EQ(shape.y0, y0);
  EXPECT_DOUBLE_EQ(shape.x1, x1);
  EXPECT_DOUBLE_EQ(shape.y1, y1);
}

// Only chart and bars are set, so chart_shapes draws bars with no items, slices or points beside
// them.
DrawPlan bar_plan(std::vector<ChartValue> bars) {
  DrawPlan plan;
  plan.chart = "bar";
  plan.bars = std::move(bars);
  return plan;
}

// An empty input gives no bars. At width 740, two bars get 370-wide slots, and a gap of 10 is cut
// from each side, giving 10..360 and 380..730. The peak magnitude, 100, spans the height less two
// gaps, 140, so the scale is 1.4 per penny. The baseline sits at 160 - 10 = 150. The 100 bar rises
// to 10, and the -50 bar reaches 70 past the baseline, to 220, beyond the nominal height.
TEST(BarGeometry, ScalesToThePeakAroundTheBaseline) {
  EXPECT_TRUE(bar_geometry({}).empty());

  const auto bars = bar_geometry({{"in", 100}, {"out", -50}}, 740, 160, 10);
  ASSERT_EQ(bars.size(), 2u);
  const struct {
    double x0, y0, x1, y1, value;
  } expected[] = {{10, 10, 360, 150, 100}, {380, 150, 730, 220, -50}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(bars[i].x0, expected[i].x0);
    EXPECT_DOUBLE_EQ(bars[i].y0, expected[i].y0);
    EXPECT_DOUBLE_EQ(bars[i].x1, expected[i].x1);
    EXPECT_DOUBLE_EQ(bars[i].y1, expected[i].y1);
    EXPECT_DOUBLE_EQ(bars[i].value, expected[i].value);
  }

  // One slot fills the 800 width, so the bar ends at 790. The value 5, being the peak, spans from
  // 10 down to the baseline at 400 - 10 = 390.
  const auto single = bar_geometry({{"a", 5}});  // defaults: 800 x 400, gap 10
  EXPECT_DOUBLE_EQ(single[0].x1, 790);
  EXPECT_DOUBLE_EQ(single[0].y0, 10);
  EXPECT_DOUBLE_EQ(single[0].y1, 390);

  // With every value zero there is no peak to scale by, yet each bar still collapses onto the
  // baseline at 150 as a finite value.
  for (const auto& bar : bar_geometry({{"a", 0}, {"b", 0}}, 740, 160)) {
    EXPECT_DOUBLE_EQ(bar.y0, 150);
    EXPECT_DOUBLE_EQ(bar.y1, 150);
  }
}

// A slot of 740 / n is at most two gaps wide once n reaches 37, where it is exactly 20. From there
// the bar takes the middle half of its slot, starting a quarter slot in, instead of losing 10 on
// each side.
TEST(BarGeometry, SlotsNoWiderThanTwoGapsKeepHalfTheSlotForTheBar) {
  const auto bars_of = [](std::size_t n) {
    std::vector<ChartValue> pairs;
    // Values cycle -1, 0, 1, so every run mixes negative, flat and positive bars, and the y0 <= y1
    // check covers all three.
    for (std::size_t i = 0; i < n; ++i) pairs.push_back({"m", static_cast<Pence>(i % 3) - 1});
    return bar_geometry(pairs, 740, 160, 10);
  };
  // Up to 36 bars the gap stays 10, however thin that leaves the bar.
  const auto bars36 = bars_of(36);
  // The slot is 740/36, about 20.56, so bar 5 keeps the full gap of 10 each side and is only about
  // 0.56 wide.
  EXPECT_DOUBLE_EQ(bars36[5].x0, 5 * 740.0 / 36 + 10);
  EXPECT_DOUBLE_EQ(bars36[5].x1, 6 * 740.0 / 36 - 10);
  // 37 is the first count on the half-slot side; the larger counts check that the rule still holds
  // far past it.
  for (const std::size_t n : {37u, 38u, 100u, 240u, 1000u}) {
    const double slot = 740.0 / static_cast<double>(n);
    const auto bars = bars_of(n);
    ASSERT_EQ(bars.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(bars[i].x0, static_cast<double>(i) * slot + slot / 4, 1e-9) << n << " bars, bar " << i;
      EXPECT_NEAR(bars[i].x1 - bars[i].x0, slot / 2, 1e-9) << n << " bars, bar " << i;
      EXPECT_LE(bars[i].y0, bars[i].y1);
    }
  }
}

// Only positive values get a slice; the zero C is dropped. Each extent is that value's share of
// the positive total: 300/400 of 360 is 270, and 100/400 is 90. Each start is 90 minus the running
// total through that slice, so 90 - 270 = -180 and 90 - 360 = -270.
TEST(PieGeometry, SlicesPositiveValuesClockwiseFromTwelve) {
  const auto slices = pie_geometry({{"A", 300}, {"B", 100}, {"C", 0}});
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_DOUBLE_EQ(slices[0].start, -180);
  EXPECT_DOUBLE_EQ(slices[0].extent, 270);
  EXPECT_DOUBLE_EQ(slices[0].value, 300);
  EXPECT_DOUBLE_EQ(slices[1].start, -270);
  EXPECT_DOUBLE_EQ(slices[1].extent, 90);

  // With no positive value, whether the values are zero, negative or absent, there are no slices.
  EXPECT_TRUE(pie_geometry({{"A", 0}, {"B", -40}}).empty());
  EXPECT_TRUE(pie_geometry({}).empty());
}

// The canvas uses the same boxes bar_geometry gives for 740 by 160 with gap 10, with each y
// replaced by 300 minus it: 10 -> 290, 150 -> 150, 220 -> 80. Each bar is filled and outlined in
// its in or out colour.
TEST(ChartShapes, BarsStandOnTheCanvasBaselineWithLabelsAndScale) {
  const auto shapes = chart_shapes(bar_plan({{"2026-03 in", 100}, {"2026-03 out", -50}}));
  const auto boxes = of_kind(shapes, Kind::rectangle);
  ASSERT_EQ(boxes.size(), 4u) << "two bars and the legend's two swatches";
  expect_box(*boxes[0], 10, 290, 360, 150);
  EXPECT_EQ(boxes[0]->fill, BAR_IN);
  EXPECT_EQ(boxes[0]->colour, BAR_IN);
  expect_box(*boxes[1], 380, 150, 730, 80);
  EXPECT_EQ(boxes[1]->fill, BAR_OUT);

  // The month under its pair of bars; each end of the scale signed, beside its own bar.
  EXPECT_EQ(texts(shapes),
            (std::vector<std::string>{"Mar 2026", "0", "£1.00", "-£0.50", "Money in", "Money out"}));
  // The month label is centred over its pair of bars at x 370, the middle of the 740 width, at y 4
  // in font 7. The top scale label sits at 292, two more than the highest bar's 290. The bottom
  // one sits at 90, ten more than the lowest bar's 80.
  const auto labels = of_kind(shapes, Kind::text);
  EXPECT_DOUBLE_EQ(labels[0]->x0, 370);
  EXPECT_DOUBLE_EQ(labels[0]->y0, 4);
  EXPECT_EQ(labels[0]->font_size, 7);
  EXPECT_EQ(labels[2]->anchor, ChartShape::Anchor::top_left);
  EXPECT_DOUBLE_EQ(labels[2]->y0, 292) << "level with the top of the highest bar";
  EXPECT_DOUBLE_EQ(labels[3]->y0, 90) << "level with the bottom of the lowest bar";

  // The only line in a bar chart is the axis, spanning the full canvas width at the baseline y of
  // 150.
  const auto axis = of_kind(shapes, Kind::line);
  ASSERT_EQ(axis.size(), 1u);
  expect_box(*axis[0], 0, 150, 740, 150);
  EXPECT_EQ(axis[0]->colour, AXIS_COLOUR);
}

// When every bar is zero, both ends of the scale are zero, so a single "0" is drawn and no amount
// labels appear.
TEST(ChartShapes, BarEdgeCases) {
  EXPECT_EQ(texts(chart_shapes(bar_plan({{"2026-01 in", 0}, {"2026-01 out", 0}}))),
            (std::vector<std::string>{"Jan 2026", "0", "Money in", "Money out"}));

  // Two years of months: every second month is named, and names never meet.
  std::vector<ChartValue> many;
  // Builds 24 months, January 2025 to December 2026. Each month has an in bar that grows by a
  // penny a month and a fixed out bar, so 48 bars share the width.
  for (int m = 0; m < 24; ++m) {
    char key[8];
    std::snprintf(key, sizeof key, "%04d-%02d", 2025 + m / 12, 1 + m % 12);
    many.push_back({std::string(key) + " in", 100 + m});
    many.push_back({std::string(key) + " out", -50});
  }
  std::vector<const ChartShape*> months;
  const auto many_shapes = chart_shapes(bar_plan(many));
  // Month labels are the texts at y0 4. With 24 months only every second one is named, giving 12
  // labels that start Jan then Mar.
  for (const auto* text : of_kind(many_shapes, Kind::text)) {
    if (text->y0 == 4) months.push_back(text);
  }
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months[0]->text, "Jan 2025");
  EXPECT_EQ(months[1]->text, "Mar 2025");
  // Taking x0 as each label's centre, the right edge of one label's allowed width must not pass
  // the left edge of the next.
  for (std::size_t i = 1; i < months.size(); ++i) {
    EXPECT_LE(months[i - 1]->x0 + months[i - 1]->max_width / 2, months[i]->x0 - months[i]->max_width / 2);
  }

  // A budget's category names stay whole, and an overspend is labelled with its sign.
  EXPECT_EQ(texts(chart_shapes(bar_plan({{"Eating out", -19900}, {"Pension income", 20}}))),
            (std::vector<std::string>{"Eating out", "Pension income", "0", "£0.20", "-£199.00"}));

  // A plan with no bars draws exactly one shape: the placeholder text at (380, 150), in font 11
  // and the small-text colour.
  const auto empty = chart_shapes(bar_plan({}));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].text, "Nothing to chart yet.");
  EXPECT_DOUBLE_EQ(empty[0].x0, 380);
  EXPECT_DOUBLE_EQ(empty[0].y0, 150);
  EXPECT_EQ(empty[0].font_size, 11);
  EXPECT_EQ(empty[0].colour, SMALL_TEXT_COLOUR);
}

// Two bars give 370-wide slots, and each bar label may use 366 of that. A max_width of 0 on the
// scale means no limit.
TEST(ChartShapes, TextsAreLimitedSoNeighboursNeverMeet) {
  // Bar labels: a little narrower than the slot they are centred in.
  const auto shapes = chart_shapes(bar_plan({{"Entertainment and days out", -500}, {"Groceries", 20}}));
  const auto labels = of_kind(shapes, Kind::text);
  EXPECT_DOUBLE_EQ(labels[0]->max_width, 366);
  EXPECT_DOUBLE_EQ(labels[1]->max_width, 366);
  EXPECT_DOUBLE_EQ(labels[2]->max_width, 0) << "the scale is never cut";

  // Legend entries: up to the canvas's right edge, with the amount kept whole.
  DrawPlan pie;
  // chart_shapes reads both items and slices, so the slices are computed here from the same items.
  pie.chart = "pie";
  pie.items = {{"Children's activities and school trips", 123456}};
  pie.slices = pie_geometry(pie.items);
  const auto pie_shapes = chart_shapes(pie);
  const auto legend = of_kind(pie_shapes, Kind::text);
  ASSERT_EQ(legend.size(), 1u);
  // The legend may reach 256 wide. When it is shortened, the last keep_tail characters of the
  // string are kept, so the amount survives. That count is in std::string units, which are bytes
  // for UTF-8 text.
  EXPECT_DOUBLE_EQ(legend[0]->max_width, 256);
  EXPECT_EQ(legend[0]->text.substr(legend[0]->text.size() - legend[0]->keep_tail), "  £1,234.56");
}

// Items include a zero, so the pie has fewer slices than items.
TEST(ChartShapes, PieSlicesEachOfItsOwnColourAndALegendLevelWithItsSwatches) {
  DrawPlan plan;
  plan.chart = "pie";
  plan.items = {{"A", 300}, {"B", 100}, {"C", 0}};
  plan.slices = pie_geometry(plan.items);
  const auto shapes = chart_shapes(plan);
  const auto slices = of_kind(shapes, Kind::pie_slice);
  ASSERT_EQ(slices.size(), 2u);
  // Every slice shares one bounding box, x 150..450 and y 20..280, and differs only in start and
  // extent. Fill comes from PIE_COLOURS by slice index, with a white outline.
  expect_box(*slices[1], 150, 20, 450, 280);
  EXPECT_DOUBLE_EQ(slices[1]->start, -270);
  EXPECT_DOUBLE_EQ(slices[1]->extent, 90);
  EXPECT_EQ(slices[1]->fill, PIE_COLOURS[1]);
  EXPECT_EQ(slices[1]->colour, "#FFFFFF");
  // The legend names the slices; a category with nothing spent is in the table only.
  EXPECT_EQ(texts(shapes), (std::vector<std::string>{"A  £3.00", "B  £1.00"}));
  // Swatches are the only rectangles in a pie plan. The second is a 12-unit square at x 480..492.
  const auto swatches = of_kind(shapes, Kind::rectangle);
  ASSERT_EQ(swatches.size(), 2u);
  expect_box(*swatches[1], 480, 234, 492, 246);
  EXPECT_EQ(swatches[1]->fill, PIE_COLOURS[1]);
  const auto legend = of_kind(shapes, Kind::text);
  EXPECT_DOUBLE_EQ(legend[1]->y0, swatches[1]->y1) << "the text's top level with its swatch's";

  // Past twelve, the smallest share one "Other" slice: no colour is used twice.
  for (int i = 0; i < 15; ++i) plan.items.push_back({"X" + std::to_string(i), 1});
  plan.slices = pie_geometry(plan.items);
  const auto long_legend = chart_shapes(plan);
  const auto long_texts = texts(long_legend);
  ASSERT_EQ(long_texts.size(), 12u);
  EXPECT_EQ(long_texts.back(), "Other  £0.06");
  std::set<std::string> fills;
  for (const auto* slice : of_kind(long_legend, Kind::pie_slice)) fills.insert(slice->fill);
  EXPECT_EQ(fills.size(), 12u);
  // The distinct-fill check above relies on PIE_COLOURS holding no repeats.
  EXPECT_EQ(std::set<std::string_view>(PIE_COLOURS.begin(), PIE_COLOURS.end()).size(), PIE_COLOURS.size());

  // A refund and a zero give no positive share, so the pie falls back to the placeholder text.
  plan.items = {{"Refunds", -100}, {"Nothing", 0}};
  plan.slices = pie_geometry(plan.items);
  EXPECT_EQ(texts(chart_shapes(plan)), (std::vector<std::string>{"Nothing to chart yet."}));
}

// Points spread over x 10 to 730, and values over y 20 to 260, with the lowest value at 20 and the
// highest at 260. One point has no range, so it is drawn at the midpoint, 140. Its dot is a 6-wide
// oval centred on (10, 140).
TEST(ChartShapes, TheLineIsScaledToItsOwnRange) {
  DrawPlan plan;
  plan.chart = "line";
  plan.points = {{"2026-01-01", 5000}};
  auto shapes = chart_shapes(plan);
  auto dots = of_kind(shapes, Kind::oval);
  ASSERT_EQ(dots.size(), 1u);
  expect_box(*dots[0], 7, 137, 13, 143);              // a flat series sits in the middle
  EXPECT_EQ(of_kind(shapes, Kind::line).size(), 1u);  // the base line only

  // For -300, -100, -300 the middle point is highest, so it lands at y 260, and at x 370, halfway
  // along. The base line plus two segments of width 2 make three lines. The labels give low, high,
  // and first -> last.
  plan.points = {{"2026-01-01", -300}, {"2026-01-02", -100}, {"2026-01-03", -300}};
  shapes = chart_shapes(plan);
  dots = of_kind(shapes, Kind::oval);
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_DOUBLE_EQ(dots[0]->y0 + 3, 20);
  EXPECT_DOUBLE_EQ(dots[1]->x0 + 3, 370);
  EXPECT_DOUBLE_EQ(dots[1]->y0 + 3, 260) << "the highest at the top, not near the bottom";
  EXPECT_DOUBLE_EQ(dots[2]->x0 + 3, 730);
  const auto lines = of_kind(shapes, Kind::line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_DOUBLE_EQ(lines[1]->line_width, 2);
  EXPECT_EQ(lines[1]->colour, LINE_COLOUR);
  EXPECT_EQ(texts(shapes), (std::vector<std::string>{"low -£3.00", "high -£1.00", "-£3.00 \u2192 -£3.00"}));

  // With no points, the line chart falls back to the same placeholder as the other charts.
  plan.points.clear();
  EXPECT_EQ(texts(chart_shapes(plan)), (std::vector<std::string>{"Nothing to chart yet."}));
}

// report_code matches the label exactly, so a lower-case spelling gives "none". chosen_report
// passes a known label through and turns an empty or unknown one into the default, which is the
// first choice.
TEST(ReportChoices, PickTheShownReportAndItsCode) {
  EXPECT_EQ(REPORT_CHOICES.front().label, REPORT_DEFAULT);
  EXPECT_EQ(report_code("Spending by category"), "spend");
  EXPECT_EQ(report_code("spending by category"), "none");
  EXPECT_EQ(chosen_report("Net worth"), "Net worth");
  EXPECT_EQ(chosen_report(""), REPORT_DEFAULT);
  EXPECT_EQ(chosen_report("Profit and loss"), REPORT_DEFAULT);
}

// Months run from the first dated transaction to the last, and a missing side is filled with zero:
// January has no out and February no in. The positive 1500 on the card lands as money out, -1500.
// The plan's shapes equal chart_shapes of the same plan.
TEST_F(ReportPlans, IncomeVsExpenseBarsEachMonthInThenOut) {
  add(current, "2026-01-31", 200000, "Salary");
  add(current, "2026-02-02", -3000, "Groceries");
  add(card, "2026-03-03", 1500, "Fuel");
  const auto plan = report_draw_plan(db, "Income vs expense");
  EXPECT_EQ(plan.chart, "bar");
  EXPECT_EQ(plan.bars, (std::vector<ChartValue>{{"2026-01 in", 200000},
                                                {"2026-01 out", 0},
                                                {"2026-02 in", 0},
                                                {"2026-02 out", -3000},
                                                {"2026-03 in", 0},
                                                {"2026-03 out", -1500}}));
  EXPECT_EQ(row_count(plan.rows), 3u);
  EXPECT_EQ(plan.caption, "Monthly money in vs money out \u2014 3 months");
  EXPECT_EQ(plan.shapes, chart_shapes(plan));
  EXPECT_FALSE(plan.shapes.empty());
}

// The voided Pets spend stays in items and rows with 0, but it gets no slice, since only positive
// values are sliced.
TEST_F(ReportPlans, SpendingPieSlicesOnlyWhatWasSpent) {
  add(current, "2026-02-02", -3000, "Groceries");
  add(current, "2026-02-03", -1000, "Fuel");
  void_transaction(db, add(current, "2026-02-04", -500, "Pets"));
  const auto plan = report_draw_plan(db, "Spending by category", "All");
  EXPECT_EQ(plan.chart, "pie");
  EXPECT_EQ(plan.items, (std::vector<ChartValue>{{"Groceries", 3000}, {"Fuel", 1000}, {"Pets", 0}}));
  EXPECT_EQ(plan.slices.size(), 2u);
  EXPECT_EQ(std::get<std::vector<CategoryAmount>>(plan.rows).size(), 3u);
  EXPECT_EQ(plan.caption, "Money out by category \u2014 3 categories");
}

// There is one point per transaction date, each a running total: +3000 on the current account,
// then the card's +1000 charge brings it to 2000. Rows and points hold the same series.
TEST_F(ReportPlans, NetWorthPlotsTheSeries) {
  add(current, "2026-02-02", 3000);
  add(card, "2026-02-05", 1000);
  const auto plan = report_draw_plan(db, "Net worth");
  EXPECT_EQ(plan.chart, "line");
  EXPECT_EQ(plan.points, (std::vector<NetWorthPoint>{{"2026-02-02", 3000}, {"2026-02-05", 2000}}));
  EXPECT_EQ(std::get<std::vector<NetWorthPoint>>(plan.rows), plan.points);
  EXPECT_EQ(plan.caption, "Net worth after each transaction date \u2014 2 points");
}

// With the clock in March and no period, the current month is used: Groceries' limit of 10000 less
// 12000 spent gives -2000, an overspend. Fuel's February budget, with nothing spent, leaves its
// whole 5000, and it appears only when February is asked for.
TEST_F(ReportPlans, BudgetUsesThePeriodOrTheCurrentMonth) {
  clock::Pinned pinned("2026-03-15");
  budget("Groceries", "2026-03", 10000);
  budget("Fuel", "2026-02", 5000);
  add(current, "2026-03-02", -12000, "Groceries");

  const auto now = report_draw_plan(db, "Budget vs actual");
  EXPECT_EQ(now.chart, "bar");
  EXPECT_EQ(now.bars, (std::vector<ChartValue>{{"Groceries", -2000}}));
  EXPECT_EQ(now.caption, "Budget limit vs actual spend");
  EXPECT_EQ(report_draw_plan(db, "Budget vs actual", "2026-02").bars,
            (std::vector<ChartValue>{{"Fuel", 5000}}));
}

// Tax year 2025 runs from 6 April 2025 to 5 April 2026, so the 6 April 2026 spend is outside it.
// The summary holds income, expense, net and year, with expense positive. Other spellings of the
// same year give the same summary, and this report has no chart or shapes.
TEST_F(ReportPlans, TaxYearShowsTheTaxYearThePeriodEndsIn) {
  add(current, "2025-04-06", 100000, "Salary");
  add(current, "2026-04-05", -4000, "Groceries");
  add(current, "2026-04-06", -9000, "Groceries");

  const auto given = report_draw_plan(db, "Tax year", "2025");
  EXPECT_EQ(given.chart, "none");
  EXPECT_TRUE(given.shapes.empty());
  EXPECT_EQ(given.period, "2025/26 (6 April 2025 \u2013 5 April 2026)");
  EXPECT_EQ(given.summary, (TaxYearSummary{100000, 4000, 96000, 2025}));
  for (const char* label : {"2025/26", "2025-26", "2025 to 2026", "2025-04-06..2026-04-05"}) {
    EXPECT_EQ(report_draw_plan(db, "Tax year", label).summary, given.summary) << label;
  }
  const auto& lines = std::get<std::vector<TaxYearLine>>(given.rows);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].label, "Money in");
  EXPECT_EQ(lines[1].label, "Money out");
  EXPECT_EQ(lines[1].amount_pence, 4000);
  EXPECT_EQ(lines[2].label, "Net");
  EXPECT_EQ(given.caption, "Tax year 2025/26 (6 April 2025 \u2013 5 April 2026)");

  {
    // A month, or an empty period read against the pinned today, picks the tax year that contains
    // it, and 6 April starts the next one.
    clock::Pinned pinned("2026-03-15");
    EXPECT_EQ(report_draw_plan(db, "Tax year", "2026-03").tax_year, 2025);
    EXPECT_EQ(report_draw_plan(db, "Tax year", "").tax_year, 2025);
  }
  clock::Pinned pinned("2026-04-06");
  const auto current_year = report_draw_plan(db, "Tax year", "2026-04");
  EXPECT_EQ(current_year.tax_year, 2026);
  EXPECT_EQ(current_year.summary->expense, 9000);
  EXPECT_EQ(report_draw_plan(db, "Tax year", "").tax_year, 2026);
}

// The fourth transaction is voided, so only the audit filter lists it.
TEST_F(ReportPlans, TransactionsResolveFilterNamesAndIgnoreEmptyOrUnknownOnes) {
  const auto a = add(current, "2026-01-01", -100, "Groceries");
  const auto b = add(savings, "2026-01-02", 200, "Interest");
  const auto c = add(current, "2026-01-03", -300, "Fuel");
  const auto d = add(current, "2026-01-04", -50, "Groceries");
  void_transaction(db, d);

  auto ids = [&](const ReportFilters& filters) {
    const auto plan = report_draw_plan(db, "Transactions", "", filters);
    EXPECT_EQ(plan.chart, "none");
    EXPECT_EQ(plan.caption, "Transactions \u2014 " + std::to_string(row_count(plan.rows)));
    std::vector<std::int64_t> out;
    for (const auto& row : std::get<std::vector<ReportTransaction>>(plan.rows)) out.push_back(row.id);
    return out;
  };
  using Ids = std::vector<std::int64_t>;
  // Rows come newest first. Account and category names match regardless of case, and "All
  // accounts" means no account filter. Names that match nothing are dropped instead of emptying
  // the list. start and end are inclusive, and an empty bound is no bound.
  EXPECT_EQ(ids({}), (Ids{c, b, a}));
  EXPECT_EQ(ids({.account_name = "current ACCOUNT"}), (Ids{c, a}));
  EXPECT_EQ(ids({.account_name = "All accounts", .category_name = "groceries"}), (Ids{a}));
  EXPECT_EQ(ids({.category_name = "groceries", .audit = true}), (Ids{d, a}));
  EXPECT_EQ(ids({.account_name = "Closed long ago", .category_name = "No such"}), (Ids{c, b, a}));
  EXPECT_EQ(ids({.start = "2026-01-02", .end = ""}), (Ids{c, b}));
  EXPECT_EQ(ids({.start = "", .end = "2026-01-02"}), (Ids{b, a}));
}

// Today is pinned to 20 May and the data spans 31 March to 1 May, so an unbounded period covers
// three months.
TEST_F(ReportPlans, EveryReportCoversOnlyThePeriodAskedFor) {
  clock::Pinned pinned("2026-05-20");
  add(current, "2026-03-31", 100000, "Salary");
  add(current, "2026-04-05", -4000, "Groceries");
  add(current, "2026-04-06", -9000, "Groceries");
  add(current, "2026-05-01", -500, "Fuel");
  budget("Groceries", "2026-04", 5000);
  budget("Groceries", "2026-05", 5000);

  const auto months = [&](std::string_view period) {
    return std::get<std::vector<MonthIncomeExpense>>(report_draw_plan(db, "Income vs expense", period).rows);
  };
  EXPECT_EQ(months("").size(), 3u);
  EXPECT_EQ(months("All").size(), 3u);
  EXPECT_EQ(months("2026-04").size(), 1u);
  EXPECT_EQ(months("2025/26").size(), 2u);  // March and the first five days of April
  EXPECT_EQ(months("This month").size(), 1u);
  // Last month is April, so its expense is 4000 + 9000 = 13000.
  EXPECT_EQ(months("Last month").front().expense, 13000);
  EXPECT_EQ(report_draw_plan(db, "Income vs expense", "2026").period, "2026");

  // A range is inclusive at both ends, so the 5 April spend is excluded and the 6 April one is
  // kept.
  const auto spent = std::get<std::vector<CategoryAmount>>(
      report_draw_plan(db, "Spending by category", "2026-04-06..2026-12-31").rows);
  EXPECT_EQ(spent, (std::vector<CategoryAmount>{{"Groceries", 9000}, {"Fuel", 500}}));

  // Net worth inside a window still counts everything before it.
  const auto points = report_draw_plan(db, "Net worth", "2026-04-06..2026-05-01").points;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points.front().amount_pence, report_draw_plan(db, "Net worth", "").points[2].amount_pence);

  // A calendar year's budget is its months' added up; a tax year is not a budget period.
  const auto year =
      std::get<std::vector<BudgetActual>>(report_draw_plan(db, "Budget vs actual", "2026").rows);
  // April's and May's limits of 5000 each sum to 10000, set against April's 13000 of groceries.
  ASSERT_EQ(year.size(), 1u);
  EXPECT_EQ(year[0].limit_pence, 10000);
  EXPECT_EQ(year[0].actual_pence, 13000);
  // An empty period means the current month, May, which has no groceries spend yet.
  EXPECT_EQ(
      std::get<std::vector<BudgetActual>>(report_draw_plan(db, "Budget vs actual", "").rows)[0].actual_pence,
      0);
  // A tax year given to the budget report and an unparseable period both throw Error.
  EXPECT_THROW((void)report_draw_plan(db, "Budget vs actual", "2025/26"), Error);
  EXPECT_THROW((void)report_draw_plan(db, "Income vs expense", "next week"), Error);

  // The Transactions report keeps the rows inside both the period and its own From and To.
  const auto listed = [&](std::string_view period, const ReportFilters& filters) {
    return row_count(report_draw_plan(db, "Transactions", period, filters).rows);
  };
  // April holds two rows, and a From of 6 April narrows that to one. A wider From and To cannot
  // widen the list past the period. With no period, a To of 5 April keeps 31 March and 5 April.
  EXPECT_EQ(listed("2026-04", {}), 2u);
  EXPECT_EQ(listed("2026-04", {.start = "2026-04-06"}), 1u);
  EXPECT_EQ(listed("2026-04", {.start = "2026-01-01", .end = "2026-12-31"}), 2u);
  EXPECT_EQ(listed("", {.end = "2026-04-05"}), 2u);
}

// An unrecognised label gives a plan with no chart, no rows and no shapes.
TEST_F(ReportPlans, UnknownLabelPlansNothing) {
  add(current, "2026-01-01", -100, "Groceries");
  const auto plan = report_draw_plan(db, "Profit and loss");
  EXPECT_EQ(plan.chart, "none");
  EXPECT_EQ(row_count(plan.rows), 0u);
  EXPECT_TRUE(plan.shapes.empty());
  EXPECT_EQ(plan.caption, "Tax year totals");
}

}  // namespace
}  // namespace hb::ledger::reports
