// The canvas: bottom-left-origin coordinates, anchored text and painting.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "gui/canvas.h"
#include "gui/window.h"
#include "support/qt_app.h"

namespace hb::gui {
namespace {

using draw::Anchor;
using draw::Box;

// Each case places a 40 by 10 box at canvas point (100, 50). Left, centre and right anchors give x
// 100, 100 - 40/2 = 80 and 100 - 40 = 60. Top, middle and bottom anchors give top edges 250, 250 -
// 10/2 = 245 and 250 - 10 = 240.
TEST(Canvas, AnchoredBoxesSitOnTheirAnchorPoint) {
  // A 40 x 10 text at (100, 50) on a canvas 300 high: the point is at widget y 250.
  struct Case {
    Anchor anchor;
    Box box;
  };
  const Case cases[] = {
      {Anchor::TopLeft, {100, 250, 40, 10}},    {Anchor::Top, {80, 250, 40, 10}},
      {Anchor::TopRight, {60, 250, 40, 10}},    {Anchor::Left, {100, 245, 40, 10}},
      {Anchor::Centre, {80, 245, 40, 10}},      {Anchor::Right, {60, 245, 40, 10}},
      {Anchor::BottomLeft, {100, 240, 40, 10}}, {Anchor::Bottom, {80, 240, 40, 10}},
      {Anchor::BottomRight, {60, 240, 40, 10}},
  };
  for (const Case& c : cases) {
    // The anchor is streamed as its integer value, so a failing case shows which of the nine
    // anchors it was.
    EXPECT_EQ(draw::anchored_box(c.anchor, {100, 50}, 40, 10, 300), c.box) << static_cast<int>(c.anchor);
  }
}

// Turning over maps canvas y to 300 - y. The corners (10, 150) and (360, 290) become a box with
// left 10, top 300 - 290 = 10, width 350 and height 140, whichever corner comes first.
TEST(Canvas, BoxesTurnOverIntoWidgetPixels) {
  // Corners given either way round give the same box; y turns over.
  EXPECT_EQ(draw::widget_box({10, 150}, {360, 290}, 300), (Box{10, 10, 350, 140}));
  EXPECT_EQ(draw::widget_box({360, 290}, {10, 150}, 300), (Box{10, 10, 350, 140}));
}

QImage render(Window& w) { return w.widget()->grab().toImage(); }

// The image is a grab of the whole window, so a canvas-local point is first mapped into window
// coordinates before its colour is read.
QColor pixel(const QImage& image, QWidget* canvas, QWidget* window, int x, int y) {
  QPoint at = canvas->mapTo(window, QPoint(x, y));
  return image.pixelColor(at);
}

// On this 100 by 60 canvas, widget y is 60 - canvas y. The red square from (0, 0) to (20, 20)
// covers widget rows 40 to 60, and the blue line at canvas y 59 lands at widget y 1. Widget (80,
// 20) is canvas (80, 40), up and right of the pie's centre. Widget (60, 40) is canvas (60, 20),
// down and left of it, so it stays white.
TEST(Canvas, PaintsWithTheOriginAtTheBottomLeft) {
  Window w({{Canvas("-C-", 100, 60, {.background = "#FFFFFF"})}}, {.show = false});
  w.draw("-C-", {draw::Rect{.a = {0, 0}, .b = {20, 20}, .fill = "#FF0000", .outline = "#FF0000"},
                 draw::Arc{.a = {40, 0}, .b = {100, 60}, .start = 0, .extent = 90, .fill = "#00FF00"},
                 draw::Line{.a = {0, 59}, .b = {100, 59}, .colour = "#0000FF", .width = 2}});
  QImage image = render(w);
  QWidget* canvas = w.element_widget("-C-");
  EXPECT_EQ(pixel(image, canvas, w.widget(), 5, 55), QColor("#FF0000")) << "rectangle at the bottom-left";
  EXPECT_EQ(pixel(image, canvas, w.widget(), 5, 30), QColor("#FFFFFF"));
  // The pie's quarter from three to twelve o'clock lies up and right of its centre (70, 30).
  EXPECT_EQ(pixel(image, canvas, w.widget(), 80, 20), QColor("#00FF00"));
  EXPECT_EQ(pixel(image, canvas, w.widget(), 60, 40), QColor("#FFFFFF"));
  EXPECT_EQ(pixel(image, canvas, w.widget(), 50, 1), QColor("#0000FF")) << "a line near the top edge";
}

TEST(Canvas, EraseWipesWhatCameBefore) {
  Window w({{Canvas("-C-", 50, 50, {.background = "#FFFFFF"})}}, {.show = false});
  w.draw("-C-", {draw::Rect{.a = {0, 0}, .b = {50, 50}, .fill = "#FF0000"}});
  // An Erase at the head of a drawing list drops everything drawn before it, so only the Oval is
  // kept and the red fill under widget (2, 2) is gone.
  w.draw("-C-", {draw::Erase{}, draw::Oval{.a = {20, 20}, .b = {30, 30}, .fill = "#0000FF"}});
  ASSERT_EQ(w.drawing("-C-").size(), 1u);
  EXPECT_TRUE(std::holds_alternative<draw::Oval>(w.drawing("-C-")[0]));
  QImage image = render(w);
  QWidget* canvas = w.element_widget("-C-");
  EXPECT_EQ(pixel(image, canvas, w.widget(), 2, 2), QColor("#FFFFFF"));
  EXPECT_EQ(pixel(image, canvas, w.widget(), 25, 25), QColor("#0000FF"));
  w.erase("-C-");
  EXPECT_TRUE(w.drawing("-C-").empty());
}

TEST(Canvas, ShapesGivenInTheLayoutArePaintedOnceRealised) {
  Element canvas = Canvas("-C-", 40, 40, {.background = "#FFFFFF"});
  // The drawing is set on the element before the window exists, so it has to be painted when the
  // layout is realised.
  canvas.drawing = {draw::Text{.at = {20, 20}, .text = "M", .colour = "#000000", .font = sans(20)}};
  Window w({{canvas}}, {.show = false});
  QImage image = render(w);
  // Counting pixels darker than lightness 100 over all 40 by 40 points shows that some glyph was
  // painted, whatever the exact shape of the font's "M".
  int dark = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (pixel(image, w.element_widget("-C-"), w.widget(), x, y).lightness() < 100) ++dark;
    }
  }
  EXPECT_GT(dark, 20) << "the text was drawn";
  EXPECT_THROW(w.draw("-NOPE-", {}), std::invalid_argument);
}

}  // namespace
}  // namespace hb::gui
