// Chart geometry and the display list painted on the report canvas.
#include "ledger/report_charts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace hb::ledger::reports {
namespace {

// The magnitude of an amount without overflowing on the most negative one.
Pence _magnitude(Pence value) {
  if (value >= 0) return value;
  return value == INT64_MIN ? INT64_MAX : -value;
}

// The largest magnitude among the values, but at least one penny.
Pence _peak(const std::vector<ChartValue>& pairs) {
  Pence peak = 1;
  for (const auto& pair : pairs) peak = std::max(peak, _magnitude(pair.value));
  return peak;
}

ChartShape _text(double x, double y, std::string text, int size, std::string_view colour,
                 ChartShape::Anchor anchor, double max_width = 0, std::size_t keep_tail = 0) {
  ChartShape shape;
  shape.kind = ChartShape::Kind::text;
  shape.x0 = x;
  shape.y0 = y;
  shape.text = std::move(text);
  shape.font_size = size;
  shape.colour = std::string(colour);
  shape.anchor = anchor;
  shape.max_width = max_width;
  shape.keep_tail = keep_tail;
  return shape;
}

ChartShape _box(ChartShape::Kind kind, double x0, double y0, double x1, double y1, std::string_view fill,
                std::string_view outline) {
  ChartShape shape;
  shape.kind = kind;
  shape.x0 = x0;
  shape.y0 = y0;
  shape.x1 = x1;
  shape.y1 = y1;
  shape.fill = std::string(fill);
  shape.colour = std::string(outline);
  return shape;
}

ChartShape _line(double x0, double y0, double x1, double y1, std::string_view colour, double width) {
  ChartShape shape = _box(ChartShape::Kind::line, x0, y0, x1, y1, "", colour);
  shape.line_width = width;
  return shape;
}

ChartShape _nothing_to_chart() {
  return _text(CHART_WIDTH / 2.0, CHART_HEIGHT / 2.0, std::string(NOTHING_TO_CHART), 11, SMALL_TEXT_COLOUR,
               ChartShape::Anchor::centre);
}

bool _is_month_key(std::string_view text) {
  return text.size() == 7 && text[4] == '-' && std::all_of(text.begin(), text.end(), [](char c) {
           return c == '-' || std::isdigit(static_cast<unsigned char>(c));
         });
}

// A month's bars are labelled "2026-03 in" and "2026-03 out"; under the bar
// only "in" or "out" fits. Other labels (budget categories such as "Eating
// out" or "Pension income") are shown whole.
std::string _bar_label(const std::string& label) {
  const auto space = label.rfind(' ');
  if (space == std::string::npos) return label;
  const std::string_view last = std::string_view(label).substr(space + 1);
  if ((last == "in" || last == "out") && _is_month_key(std::string_view(label).substr(0, space))) {
    return std::string(last);
  }
  return label;
}

void _paint_bars(const DrawPlan& plan, std::vector<ChartShape>& out) {
  if (plan.bars.empty()) {
    out.push_back(_nothing_to_chart());
    return;
  }
  const auto bars = bar_geometry(plan.bars, 740, 160, 10);
  // Labels sit centred under their bars, one slot apart; kept a little
  // narrower than the slot, neighbours never touch.
  const double label_width = 740.0 / static_cast<double>(bars.size()) - 4;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const auto colour = plan.bars[i].value >= 0 ? BAR_IN : BAR_OUT;
    // The geometry's y runs downward from the top; the canvas's runs upward.
    out.push_back(_box(ChartShape::Kind::rectangle, bar.x0, CHART_HEIGHT - bar.y0, bar.x1,
                       CHART_HEIGHT - bar.y1, colour, colour));
    if (bar.x1 - bar.x0 >= 34) {
      out.push_back(_text((bar.x0 + bar.x1) / 2, 4, _bar_label(plan.bars[i].label), 7, SMALL_TEXT_COLOUR,
                          ChartShape::Anchor::centre, label_width));
    }
  }
  out.push_back(_line(0, 150, 740, 150, AXIS_COLOUR, 1));
  out.push_back(_text(10, 146, "0", 7, SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left));
  out.push_back(
      _text(10, 282, pence_to_str(_peak(plan.bars)), 7, SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left));
}

void _paint_pie(const DrawPlan& plan, std::vector<ChartShape>& out) {
  if (plan.slices.empty()) {
    out.push_back(_nothing_to_chart());
    return;
  }
  for (std::size_t i = 0; i < plan.slices.size(); ++i) {
    ChartShape slice = _box(ChartShape::Kind::pie_slice, 150, 20, 450, 280,
                            PIE_COLOURS[i % PIE_COLOURS.size()], SLICE_OUTLINE);
    slice.start = plan.slices[i].start;
    slice.extent = plan.slices[i].extent;
    out.push_back(std::move(slice));
  }
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const double y = 260.0 - 20.0 * static_cast<double>(i);
    if (y < 20) break;  // at most 13 entries fit beside the pie
    const auto colour = PIE_COLOURS[i % PIE_COLOURS.size()];
    out.push_back(_box(ChartShape::Kind::rectangle, 480, y - 6, 492, y + 6, colour, colour));
    // A long category name is cut short before the canvas's right edge; its amount never is.
    const std::string amount = "  " + pence_to_str(plan.items[i].value);
    out.push_back(_text(500, y - 6, plan.items[i].label + amount, 8, LEGEND_TEXT_COLOUR,
                        ChartShape::Anchor::top_left, CHART_WIDTH - 500 - 4, amount.size()));
  }
}

void _paint_line(const DrawPlan& plan, std::vector<ChartShape>& out) {
  if (plan.points.empty()) {
    out.push_back(_nothing_to_chart());
    return;
  }
  Pence lo = 0;
  Pence hi = 1;
  for (const auto& point : plan.points) {
    lo = std::min(lo, point.amount_pence);
    hi = std::max(hi, point.amount_pence);
  }
  const double span = std::max(static_cast<double>(hi) - static_cast<double>(lo), 1.0);
  const std::size_t n = plan.points.size();
  const double step = 720.0 / static_cast<double>(n > 1 ? n - 1 : 1);
  std::vector<std::pair<double, double>> at;
  for (std::size_t i = 0; i < n; ++i) {
    const double value = static_cast<double>(plan.points[i].amount_pence) - static_cast<double>(lo);
    at.emplace_back(10 + static_cast<double>(i) * step, 20 + value / span * 240);
  }
  out.push_back(_line(0, 20, 740, 20, AXIS_COLOUR, 1));
  for (std::size_t i = 1; i < n; ++i) {
    out.push_back(_line(at[i - 1].first, at[i - 1].second, at[i].first, at[i].second, LINE_COLOUR, 2));
  }
  for (const auto& [x, y] : at) {
    out.push_back(_box(ChartShape::Kind::oval, x - 3, y - 3, x + 3, y + 3, LINE_COLOUR, LINE_COLOUR));
  }
  out.push_back(_text(12, 273,
                      pence_to_str(plan.points.front().amount_pence) + " \u2192 " +
                          pence_to_str(plan.points.back().amount_pence),
                      8, SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left));
}

}  // namespace

std::vector<Bar> bar_geometry(const std::vector<ChartValue>& pairs, double width, double height, double gap) {
  std::vector<Bar> bars;
  if (pairs.empty()) return bars;
  const double peak = static_cast<double>(_peak(pairs));
  const double slot = width / static_cast<double>(pairs.size());
  if (slot <= 2 * gap) gap = slot / 4;
  const double baseline = height - 10;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const double value = static_cast<double>(pairs[i].value);
    const double h = static_cast<double>(_magnitude(pairs[i].value)) / peak * (height - 20);
    Bar bar;
    bar.x0 = static_cast<double>(i) * slot + gap;
    bar.x1 = static_cast<double>(i + 1) * slot - gap;
    bar.y0 = pairs[i].value >= 0 ? baseline - h : baseline;
    bar.y1 = pairs[i].value >= 0 ? baseline : baseline + h;
    bar.value = value;
    bars.push_back(bar);
  }
  return bars;
}

std::vector<PieSlice> pie_geometry(const std::vector<ChartValue>& pairs) {
  double total = 0;
  for (const auto& pair : pairs) {
    if (pair.value > 0) total += static_cast<double>(pair.value);
  }
  std::vector<PieSlice> slices;
  if (total <= 0) return slices;
  double cursor = 90;  // twelve o'clock
  for (const auto& pair : pairs) {
    if (pair.value <= 0) continue;
    const double value = static_cast<double>(pair.value);
    const double extent = 360 * value / total;
    const double start = cursor - extent;
    slices.push_back({start, extent, value});
    cursor = start;
  }
  return slices;
}

std::vector<ChartShape> chart_shapes(const DrawPlan& plan) {
  std::vector<ChartShape> shapes;
  if (plan.chart == "bar") _paint_bars(plan, shapes);
  if (plan.chart == "pie") _paint_pie(plan, shapes);
  if (plan.chart == "line") _paint_line(plan, shapes);
  return shapes;
}

}  // namespace hb::ledger::reports
