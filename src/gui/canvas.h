#pragma once
// A drawing canvas's content as plain data: a list of shapes in a coordinate
// system whose origin is the bottom-left corner and whose y grows upward.
// Chart code fills a DisplayList without any toolkit; the window paints it.
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "gui/style.h"

namespace hb::gui::draw {

struct Point {
  double x = 0;
  double y = 0;
};

// Which point of a text's box sits on the given position (compass names:
// TopLeft is the north-west corner, Centre the middle).
enum class Anchor { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };

// The shape between two opposite corners, filled and outlined; an empty
// colour leaves that part undrawn.
struct Rect {
  Point a{};
  Point b{};
  Colour fill{};
  Colour outline{};
  double line_width = 1;
};

struct Line {
  Point a{};
  Point b{};
  Colour colour{};
  double width = 1;
};

// The ellipse inscribed in the box between two opposite corners.
struct Oval {
  Point a{};
  Point b{};
  Colour fill{};
  Colour outline{};
  double line_width = 1;
};

// A pie slice of the ellipse inscribed in the box a-b. Angles are degrees, 0 at
// three o'clock, growing counter-clockwise as the user sees them.
struct Arc {
  Point a{};
  Point b{};
  double start = 0;
  double extent = 0;
  Colour fill{};
  Colour outline{};
  double line_width = 1;
};

struct Text {
  Point at{};
  std::string text{};
  Colour colour{};
  Font font{};
  Anchor anchor = Anchor::Centre;
  // The widest the text may be painted, in pixels; 0: no limit. A longer text
  // is cut short with an ellipsis, never within its last `keep_tail` bytes.
  double max_width = 0;
  std::size_t keep_tail = 0;
};

// Wipes everything drawn before it.
struct Erase {};

using Shape = std::variant<Rect, Line, Oval, Arc, Text, Erase>;

// A box in the canvas widget's own pixels: origin top-left, y downward.
struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Box&) const = default;
};

// Where a text box of the given size lands in widget pixels when its anchor
// point sits at `at` on a canvas `canvas_height` pixels tall.
[[nodiscard]] Box anchored_box(Anchor anchor, Point at, double width, double height, double canvas_height);

// The box between two corners given in canvas coordinates, in widget pixels.
[[nodiscard]] Box widget_box(Point a, Point b, double canvas_height);

// A text shape as the canvas paints it: cut to its widest, and the box it
// takes in widget pixels. Measured with the toolkit's fonts (the application
// must exist); an empty font family or size is the application's.
struct PaintedText {
  std::string text;
  Box box;
};
[[nodiscard]] PaintedText painted_text(const Text& text, double canvas_height);

}  // namespace hb::gui::draw

namespace hb::gui {
using DisplayList = std::vector<draw::Shape>;
}  // namespace hb::gui
