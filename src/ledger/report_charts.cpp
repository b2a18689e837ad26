// Chart geometry and the display list painted on the report canvas.
#include "ledger/report_charts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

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

constexpr std::array<const char*, 12> MONTH_NAMES = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The month of a "2026-03 in" / "2026-03 out" bar as "Mar 2026"; nothing for
// any other label (budget categories such as "Eating out" or "Pension income").
std::optional<std::string> _bar_month(const std::string& label) {
  const auto space = label.rfind(' ');
  if (space == std::string::npos) return std::nullopt;
  const std::string_view last = std::string_view(label).substr(space + 1);
  const std::string_view key = std::string_view(label).substr(0, space);
  if ((last != "in" && last != "out") || !_is_month_key(key)) return std::nullopt;
  const int month = std::stoi(std::string(key.substr(5, 2)));
  if (month < 1 || month > 12) return std::nullopt;
  return std::string(MONTH_NAMES[static_cast<std::size_t>(month - 1)]) + " " + std::string(key.substr(0, 4));
}

// A value's height above (or below) the axis on the canvas, as bar_geometry
// scales it within 740 x 160.
double _bar_top(Pence value, Pence peak) {
  const double h = static_cast<double>(_magnitude(value)) / static_cast<double>(peak) * 140;
  return value >= 0 ? 150 + h : 150 - h;
}

void _paint_bars(const DrawPlan& plan, std::vector<ChartShape>& out) {
  if (plan.bars.empty()) {
    out.push_back(_nothing_to_chart());
    return;
  }
  const auto bars = bar_geometry(plan.bars, 740, 160, 10);
  const bool months = std::all_of(plan.bars.begin(), plan.bars.end(),
                                  [](const ChartValue& bar) { return _bar_month(bar.label).has_value(); });
  // Labels sit centred under their bars (a month under its pair of bars), one
  // slot apart; kept a little narrower than the slot, neighbours never touch.
  const std::size_t per_label = months ? 2 : 1;
  const double label_width = 740.0 / static_cast<double>(bars.size()) * static_cast<double>(per_label) - 4;
  // Too many months for every name: every second, third... month is named.
  const std::size_t stride = label_width >= 40 ? 1 : static_cast<std::size_t>(44 / (label_width + 4)) + 1;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const auto colour = plan.bars[i].value >= 0 ? BAR_IN : BAR_OUT;
    // The geometry's y runs downward from the top; the canvas's runs upward.
    out.push_back(_box(ChartShape::Kind::rectangle, bar.x0, CHART_HEIGHT - bar.y0, bar.x1,
                       CHART_HEIGHT - bar.y1, colour, colour));
    if (months) {
      if (i % 2 == 1 && (i / 2) % stride == 0) {
        out.push_back(_text((bars[i - 1].x0 + bar.x1) / 2, 4, *_bar_month(plan.bars[i].label), 7,
                            SMALL_TEXT_COLOUR, ChartShape::Anchor::centre,
                            label_width * static_cast<double>(stride)));
      }
    } else if (bar.x1 - bar.x0 >= 34) {
      out.push_back(_text((bar.x0 + bar.x1) / 2, 4, plan.bars[i].label, 7, SMALL_TEXT_COLOUR,
                          ChartShape::Anchor::centre, label_width));
    }
  }
  out.push_back(_line(0, 150, 740, 150, AXIS_COLOUR, 1));
  out.push_back(_text(10, 146, "0", 7, SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left));
  // The highest bar and the lowest, each labelled with its own signed amount
  // beside its own end.
  const Pence peak = _peak(plan.bars);
  Pence highest = 0;
  Pence lowest = 0;
  for (const auto& bar : plan.bars) {
    highest = std::max(highest, bar.value);
    lowest = std::min(lowest, bar.value);
  }
  if (highest > 0) {
    // Kept clear of the "0" beside the axis.
    out.push_back(_text(10, std::clamp(_bar_top(highest, peak) + 10, 160.0, 292.0), pence_to_str(highest), 7,
                        SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left));
  }
  if (lowest < 0) {
    out.push_back(_text(10, std::clamp(_bar_top(lowest, peak) + 10, 20.0, 134.0), pence_to_str(lowest), 7,
                        SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left));
  }
  if (months) {
    // Near the left, so a narrow window still shows it.
    out.push_back(_box(ChartShape::Kind::rectangle, 120, 284, 130, 294, BAR_IN, BAR_IN));
    out.push_back(_text(134, 295, "Money in", 7, LEGEND_TEXT_COLOUR, ChartShape::Anchor::top_left));
    out.push_back(_box(ChartShape::Kind::rectangle, 200, 284, 210, 294, BAR_OUT, BAR_OUT));
    out.push_back(_text(214, 295, "Money out", 7, LEGEND_TEXT_COLOUR, ChartShape::Anchor::top_left));
  }
}

// The pie's entries: every category with money in it, largest first, the
// smallest of them merged into one "Other" entry when there are more than
// colours, so no two slices share a colour.
std::vector<ChartValue> _pie_entries(const std::vector<ChartValue>& items) {
  std::vector<ChartValue> entries;
  for (const auto& item : items) {
    if (item.value > 0) entries.push_back(item);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ChartValue& a, const ChartValue& b) { return a.value > b.value; });
  if (entries.size() > PIE_COLOURS.size()) {
    ChartValue other{std::string(PIE_OTHER), 0};
    for (std::size_t i = PIE_COLOURS.size() - 1; i < entries.size(); ++i) {
      other.value = add_pence(other.value, entries[i].value);
    }
    entries.resize(PIE_COLOURS.size() - 1);
    entries.push_back(std::move(other));
  }
  return entries;
}

void _paint_pie(const DrawPlan& plan, std::vector<ChartShape>& out) {
  if (plan.slices.empty()) {
    out.push_back(_nothing_to_chart());
    return;
  }
  const std::vector<ChartValue> entries = _pie_entries(plan.items);
  const std::vector<PieSlice> slices = pie_geometry(entries);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    ChartShape slice = _box(ChartShape::Kind::pie_slice, 150, 20, 450, 280, PIE_COLOURS[i], SLICE_OUTLINE);
    slice.start = slices[i].start;
    slice.extent = slices[i].extent;
    out.push_back(std::move(slice));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double y = 260.0 - 20.0 * static_cast<double>(i);
    const auto colour = PIE_COLOURS[i];
    out.push_back(_box(ChartShape::Kind::rectangle, 480, y - 6, 492, y + 6, colour, colour));
    // The text's top sits level with the swatch's, so the line of text and
    // its swatch share a row. A long category name is cut short before the
    // canvas's right edge; its amount never is.
    const std::string amount = "  " + pence_to_str(entries[i].value);
    out.push_back(_text(500, y + 6, entries[i].label + amount, 8, LEGEND_TEXT_COLOUR,
                        ChartShape::Anchor::top_left, CHART_WIDTH - 500 - 4, amount.size()));
  }
}

void _paint_line(const DrawPlan& plan, std::vector<ChartShape>& out) {
  if (plan.points.empty()) {
    out.push_back(_nothing_to_chart());
    return;
  }
  // Scaled to the figures' own range, not to zero: a household worth
  // £250,000 to £260,000 sees its line move, not lie flat at the top or the
  // bottom. A flat series sits in the middle.
  Pence lo = plan.points.front().amount_pence;
  Pence hi = lo;
  for (const auto& point : plan.points) {
    lo = std::min(lo, point.amount_pence);
    hi = std::max(hi, point.amount_pence);
  }
  const bool flat = lo == hi;
  const double span = flat ? 1.0 : static_cast<double>(hi) - static_cast<double>(lo);
  const std::size_t n = plan.points.size();
  const double step = 720.0 / static_cast<double>(n > 1 ? n - 1 : 1);
  std::vector<std::pair<double, double>> at;
  for (std::size_t i = 0; i < n; ++i) {
    const double value = static_cast<double>(plan.points[i].amount_pence) - static_cast<double>(lo);
    at.emplace_back(10 + static_cast<double>(i) * step, flat ? 140 : 20 + value / span * 240);
  }
  out.push_back(_line(0, 20, 740, 20, AXIS_COLOUR, 1));
  // The range's ends beside the axis: the lowest at the bottom, the highest at the top.
  if (!flat) {
    out.push_back(
        _text(640, 34, "low " + pence_to_str(lo), 7, SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left, 0));
    out.push_back(
        _text(640, 270, "high " + pence_to_str(hi), 7, SMALL_TEXT_COLOUR, ChartShape::Anchor::top_left, 0));
  }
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
