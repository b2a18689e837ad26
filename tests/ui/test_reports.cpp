// The Reports pane as data for every report and with a search, and its chart
// painted through the canvas's display list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/money.h"
#include "ledger/payees.h"
#include "support/qt_app.h"
#include "support/reports_fixture.h"
#include "support/screenshot.h"
#include "ui/blocks.h"
#include "ui/screens/reports.h"

namespace hb::ui {
namespace {

namespace reports = ledger::reports;
using Names = std::vector<std::string>;
using Cells = std::vector<std::vector<std::string>>;

// Pins the clock to 2026-03-20 while the fixture exists, so period defaults and month keys are
// fixed.
struct ReportsPane : test::ReportsLedger {
  clock::Pinned day{"2026-03-20"};

  // Salary in February and March, a shop each month, a card payment and a budget.
  void fill() {
    add(current, "2026-02-25", 200000, "Salary");
    add(current, "2026-02-03", -4560, "Groceries", "Big shop");
    add(current, "2026-03-25", 200000, "Salary");
    add(card, "2026-03-04", 155000, "Rent / mortgage");  // spending on the card raises what is owed
    add(current, "2026-03-05", -2000, "Groceries", "Corner shop");
    budget("Groceries", "2026-03", 5000);
  }
};

TEST_F(ReportsPane, FirstOpeningShowsIncomeVsExpenseWithEveryElement) {
  fill();
  reports::DrawPlan plan;
  // An empty state gives the default report. The plan passed by pointer receives the chart plan
  // the pane was built from.
  const gui::Layout pane = reports_pane(db, {}, &plan);
  // This is the full key order for a report with traceable rows and no date filters. The
  // Transactions report inserts its filter keys after ACT:REPORT and leaves out ACT:REP_SOURCE.
  EXPECT_EQ(gui::keys(pane), (Names{REP_KIND, REP_PERIOD, "ACT:REPORT", REP_CHART, REP_CAPTION, REP_TABLE,
                                    "ACT:REP_SOURCE", REP_SEARCH, "ACT:REP_SEARCH", REP_SEARCH_NOTE,
                                    REP_SEARCH_TABLE, "ACT:REP_PRINT", "ACT:REP_PDF", "ACT:REP_CSV"}));
  ASSERT_NE(gui::find_text(pane, "Reports"), nullptr);
  ASSERT_NE(gui::find_text(pane, "Figures are computed live from the ledger — nothing cached."), nullptr);

  const auto& kind = gui::get(pane, REP_KIND);
  EXPECT_EQ(kind.text, "Income vs expense");
  EXPECT_TRUE(kind.read_only);
  EXPECT_EQ(kind.width, 26);
  EXPECT_EQ(kind.items, (Names{"Income vs expense", "Spending by category", "Net worth", "Budget vs actual",
                               "Tax year", "Transactions", "Tax-year summary"}));
  EXPECT_EQ(gui::get(pane, REP_PERIOD).text, "All") << "what the report covers when no period is stored";
  EXPECT_EQ(gui::get(pane, REP_PERIOD).items,
            (Names{"This month", "Last month", "This tax year", "Last tax year", "This year", "All"}));
  EXPECT_EQ(gui::get(pane, "ACT:REPORT").button, PRIMARY);
  for (const char* key : {"ACT:REP_SEARCH", "ACT:REP_PRINT", "ACT:REP_PDF", "ACT:REP_CSV"}) {
    EXPECT_EQ(gui::get(pane, key).button, QUIET) << key;
  }

  const auto& canvas = gui::get(pane, REP_CHART);
  EXPECT_EQ(canvas.kind, gui::Kind::Canvas);
  EXPECT_EQ(canvas.pixel_width, 760);
  EXPECT_EQ(canvas.pixel_height, 300);
  EXPECT_EQ(canvas.background, P.white);
  EXPECT_FALSE(canvas.events);
  EXPECT_EQ(gui::get(pane, REP_CAPTION).text, "Monthly money in vs money out — 2 months");
  EXPECT_EQ(gui::get(pane, REP_CAPTION).colour, P.muted);

  const auto& table = gui::get(pane, REP_TABLE);
  EXPECT_EQ(table.table.headings, (Names{"Month", "In", "Out", "Net"}));
  EXPECT_EQ(table.table.rows, (Cells{{"2026-02", "£2,000.00", "£45.60", "£1,954.40"},
                                     {"2026-03", "£2,000.00", "£1,570.00", "£430.00"}}));
  // Two data rows still get a height of 4. The search table follows the same minimum.
  EXPECT_EQ(table.height, 4) << "never fewer than 4 rows";

  EXPECT_EQ(gui::get(pane, REP_SEARCH).width, 40);
  EXPECT_EQ(gui::get(pane, REP_SEARCH_NOTE).text, "");
  const auto& results = gui::get(pane, REP_SEARCH_TABLE);
  EXPECT_EQ(results.table.headings, (Names{"Date", "Amount", "Memo", "Payee", "Account"}));
  EXPECT_TRUE(results.table.rows.empty());
  EXPECT_NE(gui::find_text(pane, std::string(REPORTS_HINT)), nullptr);

  EXPECT_EQ(plan.caption, gui::get(pane, REP_CAPTION).text) << "the plan the pane was built from";
  EXPECT_EQ(plan.chart, "bar");
}

// Each case gives the expected caption, headings and rows for the fill() data. An empty period
// means the report's default_period.
TEST_F(ReportsPane, EachReportBuildsItsTableAndCaption) {
  fill();
  const struct {
    const char* report;
    const char* period;
    const char* caption;
    Names headings;
    Cells rows;
  } cases[] = {
      {"Spending by category",
       "",
       "Money out by category — 2 categories",
       {"Category", "Spent"},
       {{"Rent / mortgage", "£1,550.00"}, {"Groceries", "£65.60"}}},
      {"Net worth",
       "",
       "Net worth after each transaction date — 5 points",
       {"Date", "Net worth"},
       {{"2026-02-03", "-£45.60"},
        {"2026-02-25", "£1,954.40"},
        {"2026-03-04", "£404.40"},
        {"2026-03-05", "£384.40"},
        {"2026-03-25", "£2,384.40"}}},
      {"Budget vs actual",
       "",
       "Budget limit vs actual spend",
       {"Category", "Budget", "Actual", "Left"},
       {{"Groceries", "£50.00", "£20.00", "£30.00"}}},
      {"Budget vs actual",
       "2026-02",
       "Budget limit vs actual spend",
       {"Category", "Budget", "Actual", "Left"},
       {}},
      {"Tax year",
       "2025",
       "Tax year 2025/26 (6 April 2025 \u2013 5 April 2026)",
       {"", "Amount"},
       {{"Money in", "£4,000.00"}, {"Money out", "£1,615.60"}, {"Net", "£2,384.40"}}},
      {"Transactions",
       "",
       "Transactions — 5",
       {"Date", "Account", "Category", "Payee", "Amount", "Memo"},
       {{"2026-03-25", "Current Account", "Salary", "", "£2,000.00", ""},
        {"2026-03-05", "Current Account", "Groceries", "", "-£20.00", "Corner shop"},
        {"2026-03-04", "Credit Card", "Rent / mortgage", "", "-£1,550.00", ""},  // money out of the card
        {"2026-02-25", "Current Account", "Salary", "", "£2,000.00", ""},
        {"2026-02-03", "Current Account", "Groceries", "", "-£45.60", "Big shop"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " " + c.period);
    const gui::Layout pane = reports_pane(db, {.report = c.report, .period = c.period});
    EXPECT_EQ(gui::get(pane, REP_KIND).text, c.report);
    // *c.period is false only for an empty period string. Only then is the report's own default
    // expected.
    EXPECT_EQ(gui::get(pane, REP_PERIOD).text, *c.period ? std::string(c.period) : default_period(c.report))
        << "the stored period, or what the report covers without one";
    EXPECT_EQ(gui::get(pane, REP_CAPTION).text, c.caption);
    const auto& table = gui::get(pane, REP_TABLE).table;
    EXPECT_EQ(table.headings, c.headings);
    EXPECT_EQ(gui::table_rows(gui::get(pane, REP_TABLE)), c.rows);
    // The date, account and category filters appear only on the Transactions report.
    EXPECT_EQ(gui::find(pane, REP_DATE_FROM) != nullptr, std::string(c.report) == "Transactions");
    // Rows that are sums of transactions open them: a button and a double-click.
    const std::string report = c.report;
    // Of the cases listed here, only Spending by category is traced. Income vs expense is covered
    // by the first-opening test, and Tax-year summary does not appear in this table.
    const bool traced =
        report == "Income vs expense" || report == "Spending by category" || report == "Tax-year summary";
    EXPECT_EQ(gui::find(pane, "ACT:REP_SOURCE") != nullptr, traced);
    EXPECT_EQ(table.bind_return_key, traced);
  }
  // A stored label outside the choices shows the default report.
  EXPECT_EQ(gui::get(reports_pane(db, {.report = "Profit and loss"}), REP_KIND).text, "Income vs expense");
}

TEST_F(ReportsPane, TransactionsFiltersArePresetFromTheStoredOnes) {
  fill();
  // March, Current Account and Groceries leave only the Corner shop row. audit is set, so the Show
  // voided box must come out checked.
  const gui::Layout pane =
      reports_pane(db, {.report = "Transactions",
                        .tx_filters = reports::ReportFilters{.start = "2026-03-01",
                                                             .end = "2026-03-31",
                                                             .account_name = "Current Account",
                                                             .category_name = "Groceries",
                                                             .audit = true}});
  EXPECT_EQ(gui::keys(pane),
            (Names{REP_KIND, REP_PERIOD, "ACT:REPORT", REP_DATE_FROM, REP_DATE_TO, REP_ACCOUNT, REP_CATEGORY,
                   REP_AUDIT, REP_CHART, REP_CAPTION, REP_TABLE, REP_SEARCH, "ACT:REP_SEARCH",
                   REP_SEARCH_NOTE, REP_SEARCH_TABLE, "ACT:REP_PRINT", "ACT:REP_PDF", "ACT:REP_CSV"}));
  EXPECT_EQ(gui::get(pane, REP_DATE_FROM).text, "2026-03-01");
  EXPECT_EQ(gui::get(pane, REP_DATE_TO).text, "2026-03-31");
  const auto& account = gui::get(pane, REP_ACCOUNT);
  EXPECT_EQ(account.text, "Current Account");
  EXPECT_EQ(account.width, 18);
  Names accounts{"All accounts"};
  for (const auto& a : ledger::list_accounts(db)) accounts.push_back(a.name);
  EXPECT_EQ(account.items, accounts);
  Names categories{"All categories"};
  for (const auto& c : ledger::list_categories(db)) categories.push_back(c.name);
  EXPECT_EQ(gui::get(pane, REP_CATEGORY).items, categories);
  EXPECT_EQ(gui::get(pane, REP_CATEGORY).text, "Groceries");
  EXPECT_TRUE(gui::get(pane, REP_AUDIT).checked);
  EXPECT_EQ(gui::get(pane, REP_AUDIT).tooltip, "Show voided transactions");
  EXPECT_EQ(gui::table_rows(gui::get(pane, REP_TABLE)).size(), 1u);

  // An account archived since it was chosen falls back to every account.
  ledger::archive_account(db, current);
  // The stored account name no longer matches a live account, so the picker shows All accounts. No
  // category was stored, so that picker shows All categories.
  const auto stale = reports_pane(
      db,
      {.report = "Transactions", .tx_filters = reports::ReportFilters{.account_name = "Current Account"}});
  EXPECT_EQ(gui::get(stale, REP_ACCOUNT).text, "All accounts");
  EXPECT_EQ(gui::get(stale, REP_CATEGORY).text, "All categories");
}

TEST_F(ReportsPane, SearchShowsItsMatchesNewestFirstUpToTwoHundred) {
  fill();
  const auto nothing = reports_pane(db, {.search = "no such thing"});
  EXPECT_EQ(gui::get(nothing, REP_SEARCH).text, "no such thing");
  EXPECT_EQ(gui::get(nothing, REP_SEARCH_NOTE).text, "0 matches");
  EXPECT_TRUE(gui::get(nothing, REP_SEARCH_TABLE).table.rows.empty());

  // "shop" matches the memos "Big shop" and "Corner shop". The matches are listed newest first,
  // with the payee cell empty because neither row has a payee.
  const auto shops = reports_pane(db, {.search = "shop"});
  EXPECT_EQ(gui::get(shops, REP_SEARCH_NOTE).text, "2 matches");
  EXPECT_EQ(gui::get(shops, REP_SEARCH_TABLE).table.rows,
            (Cells{{"2026-03-05", "-£20.00", "Corner shop", "", "Current Account"},
                   {"2026-02-03", "-£45.60", "Big shop", "", "Current Account"}}));
  EXPECT_EQ(gui::get(shops, REP_SEARCH_TABLE).height, 4);

  // The 210 inserts run inside one SQL transaction.
  db.exec("BEGIN");
  for (int i = 0; i < 210; ++i) add(savings, "2025-01-01", 1, "", "pocket money " + std::to_string(i));
  db.exec("COMMIT");
  const auto many = reports_pane(db, {.search = "pocket"});
  // The note counts only the shown matches, so it reads 200 even though 210 rows match. The search
  // table height grows from 4 to 8 for this many rows.
  EXPECT_EQ(gui::get(many, REP_SEARCH_NOTE).text, "200 matches");
  EXPECT_EQ(gui::get(many, REP_SEARCH_TABLE).table.rows.size(), 200u);
  EXPECT_EQ(gui::get(many, REP_SEARCH_TABLE).height, 8);
  // The third argument caps how many matches report_search returns.
  EXPECT_EQ(report_search(db, "pocket", 5).size(), 5u);
  EXPECT_EQ(gui::get(reports_pane(db, {.search = ""}), REP_SEARCH_NOTE).text, "") << "a cleared search";
}

TEST_F(ReportsPane, NetWorthLineTakesItsColourFromTheSign) {
  // Without fill(), net worth is only this £100.00 in Current Account. The positive sign gives the
  // money_in colour.
  add(current, "2026-03-01", 10000);
  const auto positive = reports_pane(db);
  const gui::Element* line = gui::find_text(positive, "Net worth: £100.00");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->colour, P.money_in);
  EXPECT_EQ(line->font, gui::sans(13, gui::FontStyle::Bold));
  EXPECT_NE(gui::find_text(positive, "Assets £100.00   •   Money owed £0.00"), nullptr);

  // A card amount is what is owed, so net worth becomes 100 − 250 = −£150.00, and the negative
  // sign switches the colour to money_out.
  add(card, "2026-03-02", 25000);  // £250 owed on the card
  const auto negative = reports_pane(db);
  line = gui::find_text(negative, "Net worth: -£150.00");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->colour, P.money_out);
  EXPECT_NE(gui::find_text(negative, "Assets £100.00   •   Money owed £250.00"), nullptr)
      << "what is owed, as Home shows it";
}

// _this_month returns the YYYY-MM key of the pinned day, even on the last day of the year.
TEST(ReportsMonth, ThisMonthIsTodaysMonthKey) {
  clock::Pinned day("2026-12-31");
  EXPECT_EQ(_this_month(), "2026-12");
}

// ---- the chart on the canvas ------------------------------------------------

reports::DrawPlan plan_of(const char* chart, std::vector<reports::ChartValue> values,
                          std::vector<reports::NetWorthPoint> points = {}) {
  // Builds a plan by hand. Values go to bars for "bar", or to items and their slices for "pie",
  // and are dropped for any other chart. chart_shapes runs last because it reads everything set
  // before it.
  reports::DrawPlan plan;
  plan.chart = chart;
  if (plan.chart == "bar") plan.bars = std::move(values);
  if (plan.chart == "pie") {
    plan.items = std::move(values);
    plan.slices = reports::pie_geometry(plan.items);
  }
  plan.points = std::move(points);
  plan.shapes = reports::chart_shapes(plan);
  return plan;
}

// The canvas's display list after painting the plan on a window of the chart cell.
gui::DisplayList painted(const reports::DrawPlan& plan) {
  (void)test::qt_app();
  // qt_app is called first, which gives the hidden Window an application to run in. The window
  // shows only the chart cell, and the display list under REP_CHART is read back from it.
  gui::Window window(_chart_cell(), {.show = false});
  paint_chart(window, plan);
  paint_chart(window, plan);  // painting again replaces, never adds
  return window.drawing(REP_CHART);
}

template <typename S>
std::vector<S> all_of(const gui::DisplayList& shapes) {
  std::vector<S> out;
  for (const auto& shape : shapes) {
    if (const auto* s = std::get_if<S>(&shape)) out.push_back(*s);
  }
  return out;
}

Names texts(const gui::DisplayList& shapes) {
  Names out;
  for (const auto& t : all_of<gui::draw::Text>(shapes)) out.push_back(t.text);
  return out;
}

// Checks the two corner points against the expected coordinates with EXPECT_DOUBLE_EQ, which
// allows only a few ULPs of difference.
void expect_corners(const gui::draw::Point& a, const gui::draw::Point& b, double x0, double y0, double x1,
                    double y1) {
  EXPECT_DOUBLE_EQ(a.x, x0);
  EXPECT_DOUBLE_EQ(a.y, y0);
  EXPECT_DOUBLE_EQ(b.x, x1);
  EXPECT_DOUBLE_EQ(b.y, y1);
}

TEST(ReportsChart, BarsRiseAndHangFromTheZeroLine) {
  // The canvas is 760 by 300. The zero line is at y 150, and 100 pence spans 140 pixels while −50
  // spans 70, so both bars use the same scale. Each bar is 350 wide, with a 20-pixel gap between
  // them (360 to 380).
  const auto shapes = painted(plan_of("bar", {{"2026-03 in", 100}, {"2026-03 out", -50}}));
  const auto bars = all_of<gui::draw::Rect>(shapes);
  ASSERT_EQ(bars.size(), 4u) << "two bars, then the legend's swatches";
  // The first two rects are the bars in value order. The last two are the legend swatches for
  // Money in and Money out.
  expect_corners(bars[0].a, bars[0].b, 10, 290, 360, 150);
  EXPECT_EQ(bars[0].fill, "#17A673");
  EXPECT_EQ(bars[0].outline, "#17A673");
  expect_corners(bars[1].a, bars[1].b, 380, 150, 730, 80);
  EXPECT_EQ(bars[1].fill, "#C2413B");
  const auto lines = all_of<gui::draw::Line>(shapes);
  ASSERT_EQ(lines.size(), 1u);
  expect_corners(lines[0].a, lines[0].b, 0, 150, 740, 150);
  EXPECT_EQ(lines[0].colour, P.selection);
  const auto labels = all_of<gui::draw::Text>(shapes);
  // "2026-03 in" and "2026-03 out" share one month label, "Mar 2026". It is centred at x 370, the
  // midpoint of the two bars' span from 10 to 730.
  EXPECT_EQ(texts(shapes), (Names{"Mar 2026", "0", "£1.00", "-£0.50", "Money in", "Money out"}));
  EXPECT_EQ(labels[0].font, gui::sans(7));
  EXPECT_EQ(labels[0].colour, P.muted);
  EXPECT_EQ(labels[0].anchor, gui::draw::Anchor::Centre);
  EXPECT_DOUBLE_EQ(labels[0].at.x, 370);
  EXPECT_DOUBLE_EQ(labels[0].at.y, 4);
  // labels[2] is the "£1.00" axis label, anchored top-left at y 292 near the foot of the canvas.
  EXPECT_EQ(labels[2].anchor, gui::draw::Anchor::TopLeft);
  EXPECT_DOUBLE_EQ(labels[2].at.y, 292);
}

TEST(ReportsChart, EdgeCasesOfEachPainter) {
  // All zeros: flat bars, and a peak of one penny.
  const auto zeros = painted(plan_of("bar", {{"2026-01 in", 0}, {"2026-01 out", 0}}));
  const auto zero_bars = all_of<gui::draw::Rect>(zeros);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(zero_bars[i].a.y, zero_bars[i].b.y);
  EXPECT_EQ(texts(zeros), (Names{"Jan 2026", "0", "Money in", "Money out"}));

  // Fourteen budget bars are each narrower than 34 pixels: no bar labels.
  std::vector<reports::ChartValue> fourteen;
  // The largest value is 113 pence, hence the "£1.13" axis label. Thirteen bars keep their labels
  // in the later test, but fourteen drop them.
  for (int i = 0; i < 14; ++i) fourteen.push_back({"Budget " + std::to_string(i), 100 + i});
  EXPECT_EQ(texts(painted(plan_of("bar", fourteen))), (Names{"0", "£1.13"}));

  // A pie of 300, 100 and 0: two slices; the zero is in the table, not the legend.
  const auto pie = painted(plan_of("pie", {{"A", 300}, {"B", 100}, {"C", 0}}));
  const auto slices = all_of<gui::draw::Arc>(pie);
  ASSERT_EQ(slices.size(), 2u);
  expect_corners(slices[0].a, slices[0].b, 150, 20, 450, 280);
  EXPECT_DOUBLE_EQ(slices[0].start, -180);
  EXPECT_DOUBLE_EQ(slices[0].extent, 270);
  EXPECT_DOUBLE_EQ(slices[1].start, -270);
  EXPECT_DOUBLE_EQ(slices[1].extent, 90);
  EXPECT_EQ(slices[0].fill, P.mid_green);
  EXPECT_EQ(slices[1].fill, P.warning);
  EXPECT_EQ(slices[0].outline, P.white);
  EXPECT_EQ(texts(pie), (Names{"A  £3.00", "B  £1.00"}));
  const auto swatches = all_of<gui::draw::Rect>(pie);
  ASSERT_EQ(swatches.size(), 2u);
  expect_corners(swatches[1].a, swatches[1].b, 480, 234, 492, 246);
  EXPECT_EQ(all_of<gui::draw::Text>(pie)[1].colour, P.dark);
  EXPECT_EQ(all_of<gui::draw::Text>(pie)[1].font, gui::sans(8));

  // A single point: one dot at x 10, no joining line, only the base line.
  const auto line = painted(plan_of("line", {}, {{"2026-01-01", 5000}}));
  const auto dots = all_of<gui::draw::Oval>(line);
  ASSERT_EQ(dots.size(), 1u);
  expect_corners(dots[0].a, dots[0].b, 7, 137, 13, 143);
  EXPECT_EQ(dots[0].fill, P.mid_green);
  ASSERT_EQ(all_of<gui::draw::Line>(line).size(), 1u);
  EXPECT_EQ(all_of<gui::draw::Line>(line)[0].colour, P.selection);
  EXPECT_EQ(texts(line), (Names{"£50.00 → £50.00"}));

  // Nothing to chart, and no chart at all.
  for (const char* chart : {"bar", "pie", "line"}) {
    // Empty data gives a single note at (380, 150), the canvas centre. A chart of "none" draws
    // nothing at all.
    const auto empty = painted(plan_of(chart, {}));
    ASSERT_EQ(empty.size(), 1u) << chart;
    const auto note = std::get<gui::draw::Text>(empty[0]);
    EXPECT_EQ(note.text, "Nothing to chart yet.");
    EXPECT_DOUBLE_EQ(note.at.x, 380);
    EXPECT_DOUBLE_EQ(note.at.y, 150);
    EXPECT_EQ(note.font, gui::sans(11));
  }
  EXPECT_TRUE(painted(plan_of("none", {})).empty());
}

bool overlap(const gui::draw::Box& a, const gui::draw::Box& b) {
  // The intervals are half-open on both axes, so boxes that only touch at an edge do not overlap.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Every text as painted stays on the canvas and clear of every other text.
void expect_texts_apart(const gui::DisplayList& shapes, const std::string& what) {
  std::vector<gui::draw::PaintedText> shown;
  // Each text is measured as painted_text lays it out. Only the horizontal bounds 0 to 760 are
  // checked, then every pair of boxes is tested for overlap.
  for (const auto& t : all_of<gui::draw::Text>(shapes)) shown.push_back(gui::draw::painted_text(t, 300));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_GE(shown[i].box.x, 0) << what << ": " << shown[i].text;
    EXPECT_LE(shown[i].box.x + shown[i].box.width, 760) << what << ": " << shown[i].text;
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(overlap(shown[i].box, shown[j].box))
          << what << ": '" << shown[i].text << "' meets '" << shown[j].text << "'";
    }
  }
}

TEST(ReportsChart, LabelsNeverMeetWhateverTheNames) {
  const std::string long_name = "Children's activities, clubs and school trips";
  for (const int n : {2, 5, 8, 13}) {
    std::vector<reports::ChartValue> budgets;
    // Alternating ±900 values give bars on both sides of the zero line. Each bar carries one of
    // the long names.
    for (int i = 0; i < n; ++i)
      budgets.push_back({long_name + " " + std::to_string(i), (i % 2 ? 1 : -1) * 900});
    const auto shapes = painted(plan_of("bar", budgets));
    // Each of the n bars keeps its own label, and three more texts are drawn besides them.
    EXPECT_EQ(texts(shapes).size(), static_cast<std::size_t>(n) + 3) << n << " bars keep their labels";
    expect_texts_apart(shapes, std::to_string(n) + " budget bars");
  }
  std::vector<reports::ChartValue> items;
  // Twenty values, already in descending order, are folded into eleven legend entries plus Other.
  // Each of the eleven is cut with an ellipsis before its amount.
  for (int i = 0; i < 20; ++i) items.push_back({long_name + " " + std::to_string(i), 123456789 - i});
  const auto pie = painted(plan_of("pie", items));
  expect_texts_apart(pie, "pie legend");
  const auto legend = all_of<gui::draw::Text>(pie);
  ASSERT_EQ(legend.size(), 12u) << "eleven and Other";
  for (std::size_t i = 0; i + 1 < legend.size(); ++i) {
    const auto shown = gui::draw::painted_text(legend[i], 300).text;
    EXPECT_TRUE(shown.ends_with("…  " + pence_to_str(items[i].value)))
        << "the name is cut, the amount kept: " << shown;
  }
  // Extreme values at both ends test that the line chart's labels still stay on the canvas and
  // apart.
  expect_texts_apart(painted(plan_of("line", {}, {{"2026-01-01", -99999999}, {"2026-01-02", 99999999}})),
                     "net worth line");
}

TEST_F(ReportsPane, ScreensOfEveryReport) {
  fill();
  (void)test::qt_app();
  // Every report choice is built with the search "shop" and painted. Only a plan whose chart is
  // "none" may leave the canvas empty, and each window is saved under the choice's code.
  for (const auto& choice : reports::REPORT_CHOICES) {
    reports::DrawPlan plan;
    gui::Window window(reports_pane(db, {.report = std::string(choice.label), .search = "shop"}, &plan),
                       {.show = false});
    paint_chart(window, plan);
    EXPECT_EQ(window.drawing(REP_CHART).empty(), plan.chart == "none") << choice.label;
    test::screenshot(window, std::string("reports-") + std::string(choice.code));
  }
}

}  // namespace
}  // namespace hb::ui
