/*
 * Turns a plain-data display list into Qt painting. Canvas coordinates grow upward from the
 * bottom, so every shape is flipped through canvas_height into widget pixels by anchored_box,
 * widget_box or the line mapping. A text is first cut to its max_width by fit_width and then
 * placed by its anchor. painted_text exposes the same measurement, so callers can learn where a
 * text lands without painting it. CanvasWidget keeps the accumulated shapes and repaints all of
 * them on each paint event.
 */
#include "gui/canvas.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "gui/canvas_widget.h"
#include "gui/qt_util.h"

namespace hb::gui::draw {

// Example: a Centre anchor at (100, 40) on a 200-pixel canvas, with text 60 wide and 20 tall,
// gives py = 160, x = 100 - 30 = 70 and y = 160 - 10 = 150.
Box anchored_box(Anchor anchor, Point at, double width, double height, double canvas_height) {
  const double px = at.x;
  const double py = canvas_height - at.y;
  double x = px;
  double y = py;
  // TopLeft, Left and BottomLeft fall to the default and keep x at the anchor point.
  switch (anchor) {
    case Anchor::Top:
    case Anchor::Centre:
    case Anchor::Bottom:
      x = px - width / 2;
      break;
    case Anchor::TopRight:
    case Anchor::Right:
    case Anchor::BottomRight:
      x = px - width;
      break;
    default:
      break;
  }
  // Top anchors keep y at py because widget y grows downward, so the box hangs below the point.
  switch (anchor) {
    case Anchor::Left:
    case Anchor::Centre:
    case Anchor::Right:
      y = py - height / 2;
      break;
    case Anchor::BottomLeft:
    case Anchor::Bottom:
    case Anchor::BottomRight:
      y = py - height;
      break;
    default:
      break;
  }
  return {x, y, width, height};
}

Box widget_box(Point a, Point b, double canvas_height) {
  // The larger y is the box's top in canvas terms, so flipping it gives the widget top. Corners
  // (10,20) and (30,50) on a 100-tall canvas give {10, 50, 20, 30}.
  return {std::min(a.x, b.x), canvas_height - std::max(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

}  // namespace hb::gui::draw

namespace hb::gui::detail {
namespace {

struct Fitted {
  QString text;
  draw::Box box;
};

// The text cut to its widest: the head loses characters behind an ellipsis
// while the tail (a legend's amount) stays whole; a tail too wide on its own
// is cut with the rest.
QString fit_width(const QFontMetricsF& metrics, const draw::Text& shape) {
  const QString whole = qs(shape.text);
  if (shape.max_width <= 0 || metrics.horizontalAdvance(whole) <= shape.max_width) return whole;
  // When keep_tail is at or past the text's length, split stays 0 and the whole text is treated as
  // head.
  const std::size_t split = shape.keep_tail < shape.text.size() ? shape.text.size() - shape.keep_tail : 0;
  const QString head = qs(shape.text.substr(0, split));
  const QString tail = qs(shape.text.substr(split));
  const qreal room = shape.max_width - metrics.horizontalAdvance(tail);
  // When there is no head, or the room left beside the tail could not hold even an ellipsis, the
  // tail cannot be kept and the whole text is elided from the right instead.
  if (split == 0 || room <= metrics.horizontalAdvance(QChar(0x2026))) {
    return metrics.elidedText(whole, Qt::ElideRight, shape.max_width);
  }
  return metrics.elidedText(head, Qt::ElideRight, room) + tail;
}

Fitted fit(const draw::Text& shape, const QFont& font, double canvas_height) {
  const QFontMetricsF metrics(font);
  QString text = fit_width(metrics, shape);
  // The box takes the width of the cut text, so centring or right-anchoring applies to what is
  // actually drawn.
  const draw::Box box = draw::anchored_box(shape.anchor, shape.at, metrics.horizontalAdvance(text),
                                           metrics.height(), canvas_height);
  return {std::move(text), box};
}

QRectF rect_of(const draw::Box& box) { return {box.x, box.y, box.width, box.height}; }

QPen pen_of(const Colour& colour, double width) {
  QColor c = to_qcolor(colour);
  // A colour that converts to an invalid QColor draws no outline; brush_of likewise leaves the
  // fill empty.
  if (!c.isValid()) return Qt::NoPen;
  QPen pen(c);
  pen.setWidthF(width);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

QBrush brush_of(const Colour& colour) {
  QColor c = to_qcolor(colour);
  return c.isValid() ? QBrush(c) : QBrush(Qt::NoBrush);
}

}  // namespace

void paint_display_list(QPainter& painter, const DisplayList& shapes, double canvas_height) {
  painter.setRenderHint(QPainter::Antialiasing);
  // The painter's font on entry is the base for every text's font and is restored after each text,
  // so one text's font never carries over to the next shape.
  const QFont base = painter.font();
  for (const draw::Shape& shape : shapes) {
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, draw::Rect>) {
            painter.setPen(pen_of(s.outline, s.line_width));
            painter.setBrush(brush_of(s.fill));
            painter.drawRect(rect_of(draw::widget_box(s.a, s.b, canvas_height)));
          } else if constexpr (std::is_same_v<S, draw::Oval>) {
            painter.setPen(pen_of(s.outline, s.line_width));
            painter.setBrush(brush_of(s.fill));
            painter.drawEllipse(rect_of(draw::widget_box(s.a, s.b, canvas_height)));
          } else if constexpr (std::is_same_v<S, draw::Arc>) {
            painter.setPen(pen_of(s.outline, s.line_width));
            painter.setBrush(brush_of(s.fill));
            // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
            painter.drawPie(rect_of(draw::widget_box(s.a, s.b, canvas_height)), qRound(s.start * 16),
                            qRound(s.extent * 16));
          } else if constexpr (std::is_same_v<S, draw::Line>) {
            painter.setPen(pen_of(s.colour, s.width));
            painter.drawLine(QPointF(s.a.x, canvas_height - s.a.y), QPointF(s.b.x, canvas_height - s.b.y));
          } else if constexpr (std::is_same_v<S, draw::Text>) {
            QFont font = to_qfont(s.font, base);
            painter.setFont(font);
            QColor c = to_qcolor(s.colour);
            // A text falls back to black when its colour is invalid, whereas outlines and fills
            // are then left undrawn.
            painter.setPen(c.isValid() ? c : QColor(Qt::black));
            const Fitted fitted = fit(s, font, canvas_height);
            // TextDontClip keeps glyphs that reach past the measured box from being cut off.
            painter.drawText(rect_of(fitted.box), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                             fitted.text);
            painter.setFont(base);
          }
        },
        shape);
  }
}

CanvasWidget::CanvasWidget(int width, int height, QWidget* parent) : QWidget(parent) {
  // Sizes below 1 are raised to 1, so the widget always has some area.
  setFixedSize(std::max(width, 1), std::max(height, 1));
}

void CanvasWidget::add(const DisplayList& shapes) {
  for (const draw::Shape& shape : shapes) {
    // An Erase drops everything stored so far, including shapes earlier in this same list, so
    // shapes_ never holds an Erase for paint_display_list.
    if (std::holds_alternative<draw::Erase>(shape)) {
      shapes_.clear();
    } else {
      shapes_.push_back(shape);
    }
  }
  update();
}

void CanvasWidget::clear() {
  shapes_.clear();
  update();
}

void CanvasWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The background is filled only when the widget is set to fill it automatically.
  if (autoFillBackground()) painter.fillRect(rect(), palette().color(backgroundRole()));
  paint_display_list(painter, shapes_, height());
}

}  // namespace hb::gui::detail

namespace hb::gui::draw {

PaintedText painted_text(const Text& text, double canvas_height) {
  // Measures with the application's font as the base, so a QGuiApplication must already exist.
  const auto fitted = detail::fit(text, detail::to_qfont(text.font, QGuiApplication::font()), canvas_height);
  return {detail::ss(fitted.text), fitted.box};
}

}  // namespace hb::gui::draw
