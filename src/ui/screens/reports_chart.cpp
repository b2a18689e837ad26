// The Reports chart on the window's canvas: the plan's display list, which
// the report's painter (bars, pie or line) laid out, in the canvas's shapes.
#include "gui/window.h"
#include "ui/blocks.h"
#include "ui/screens/reports.h"

namespace hb::ui {
namespace {

using ledger::reports::ChartShape;

// Turns one painter shape into the canvas shape of the same kind. Both corners come from x0,y0 and
// x1,y1. The shape's colour is the outline of filled shapes and the stroke of lines and text.
gui::draw::Shape canvas_shape(const ChartShape& s) {
  const gui::draw::Point a{s.x0, s.y0};
  const gui::draw::Point b{s.x1, s.y1};
  // Text has no return inside the switch. It is built after the switch, so any kind value that no
  // case handles also ends up drawn as text.
  switch (s.kind) {
    case ChartShape::Kind::rectangle:
      return gui::draw::Rect{.a = a, .b = b, .fill = s.fill, .outline = s.colour, .line_width = s.line_width};
    case ChartShape::Kind::pie_slice:
      return gui::draw::Arc{.a = a,
                            .b = b,
                            .start = s.start,
                            .extent = s.extent,
                            .fill = s.fill,
                            .outline = s.colour,
                            .line_width = s.line_width};
    case ChartShape::Kind::line:
      return gui::draw::Line{.a = a, .b = b, .colour = s.colour, .width = s.line_width};
    case ChartShape::Kind::oval:
      return gui::draw::Oval{.a = a, .b = b, .fill = s.fill, .outline = s.colour, .line_width = s.line_width};
    case ChartShape::Kind::text:
      break;
  }
  // Only the top-left anchor is kept as it is; every other anchor value is drawn centred. The
  // width limit and keep_tail are passed through unchanged.
  return gui::draw::Text{.at = a,
                         .text = s.text,
                         .colour = s.colour,
                         .font = gui::sans(s.font_size),
                         .anchor = s.anchor == ChartShape::Anchor::top_left ? gui::draw::Anchor::TopLeft
                                                                            : gui::draw::Anchor::Centre,
                         .max_width = s.max_width,
                         .keep_tail = s.keep_tail};
}

}  // namespace

// One row holding one canvas under REP_CHART, which is the key paint_chart later draws on.
gui::Layout _chart_cell(int width, int height) {
  return {{gui::Canvas(REP_CHART, width, height, {.background = P.white})}};
}

gui::DisplayList chart_display_list(const ledger::reports::DrawPlan& plan) {
  gui::DisplayList shapes;
  // One extra slot for the leading erase.
  shapes.reserve(plan.shapes.size() + 1);
  // The erase comes first so a repaint clears the previous chart before the new shapes. A plan
  // with no shapes yields only the erase, which leaves the canvas blank.
  shapes.emplace_back(gui::draw::Erase{});
  for (const auto& shape : plan.shapes) shapes.push_back(canvas_shape(shape));
  return shapes;
}

// The canvas is found by REP_CHART, so the window must have been built from a layout that contains
// _chart_cell.
void paint_chart(gui::Window& window, const ledger::reports::DrawPlan& plan) {
  window.draw(REP_CHART, chart_display_list(plan));
}

}  // namespace hb::ui
