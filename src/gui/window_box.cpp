// Columns and frames: rows inside a box that may scroll, take a size in
// pixels, a background and a border.
#include <QGroupBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/qt_util.h"
#include "gui/window_impl.h"

namespace hb::gui {
namespace {

using detail::to_qcolor;

// A column or frame: optional size hint in pixels and an optional border.
class BoxWidget : public QWidget {
 public:
  // Keeps the pixel size hint and the border width and colour; nothing else of the widget's look
  // is set here.
  BoxWidget(QWidget* parent, QSize hint, int border, QColor border_colour)
      : QWidget(parent), hint_(hint), border_(border), border_colour_(border_colour) {}
  // A positive width or height in the hint replaces the layout's natural value, and zero or less
  // keeps it. For example, a hint of (200, 0) on a natural (150, 80) gives (200, 80).
  QSize sizeHint() const override {
    QSize s = QWidget::sizeHint();
    if (hint_.width() > 0) s.setWidth(hint_.width());
    if (hint_.height() > 0) s.setHeight(hint_.height());
    return s;
  }

 protected:
  // A border of zero or less paints nothing, so a plain column costs no drawing.
  void paintEvent(QPaintEvent*) override {
    if (border_ <= 0) return;
    QPainter p(this);
    // A border colour that converts to no valid QColor falls back to the palette's Mid colour.
    QColor c = border_colour_.isValid() ? border_colour_ : palette().color(QPalette::Mid);
    p.setPen(QPen(c, border_));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle, so insetting by half the width keeps the whole stroke
    // inside the widget. For example, a border of 4 on a 100×50 widget draws the rectangle (2, 2,
    // 96, 46), and the pen covers pixels 0 to 4 on the left and 96 to 100 on the right.
    const double half = border_ / 2.0;
    p.drawRect(QRectF(half, half, width() - border_, height() - border_));
  }

 private:
  QSize hint_;
  int border_;
  QColor border_colour_;
};

// A scrolling column: its size hint is the given pixel size, or the content's
// full extent in a direction that does not scroll.
class ScrollBox : public QScrollArea {
 public:
  // Stores the pixel hint and which directions scroll; the scroll bar policies are set by
  // make_box.
  ScrollBox(QWidget* parent, QSize hint, bool scroll_x, bool scroll_y)
      : QScrollArea(parent), hint_(hint), scroll_x_(scroll_x), scroll_y_(scroll_y) {}
  // A positive pixel size wins. Otherwise, in a direction that does not scroll, the content's full
  // hint is used, plus the other scroll bar when that other direction scrolls. For example,
  // content 300 wide with only vertical scrolling and a 15-pixel scroll bar gives a width of 315.
  QSize sizeHint() const override {
    QSize s = QScrollArea::sizeHint();
    QSize content = widget() ? widget()->sizeHint() : QSize();
    if (hint_.width() > 0) {
      s.setWidth(hint_.width());
    } else if (!scroll_x_ && content.isValid()) {
      s.setWidth(content.width() + (scroll_y_ ? verticalScrollBar()->sizeHint().width() : 0));
    }
    if (hint_.height() > 0) {
      s.setHeight(hint_.height());
    } else if (!scroll_y_ && content.isValid()) {
      s.setHeight(content.height() + (scroll_x_ ? horizontalScrollBar()->sizeHint().height() : 0));
    }
    return s;
  }
  // The minimum never drops below the content's own minimum in a direction that does not scroll.
  // Only the width adds room for a scroll bar.
  QSize minimumSizeHint() const override {
    QSize s = QScrollArea::minimumSizeHint();
    QSize content = widget() ? widget()->minimumSizeHint() : QSize();
    // Room for the vertical scroll bar too, so it never covers the content.
    if (!scroll_x_ && content.isValid()) {
      s.setWidth(
          std::max(s.width(), content.width() + (scroll_y_ ? verticalScrollBar()->sizeHint().width() : 0)));
    }
    if (!scroll_y_ && content.isValid()) s.setHeight(std::max(s.height(), content.height()));
    return s;
  }

 private:
  QSize hint_;
  bool scroll_x_;
  bool scroll_y_;
};

}  // namespace

// A frame with a caption becomes a group box, whatever its scroll or border settings. A box that
// scrolls in either direction becomes a ScrollBox around a separate content widget. Any other box
// becomes a BoxWidget. Rows always go into the content widget.
QWidget* Window::Impl::make_box(Element& e, QWidget* parent) {
  const BoxSpec& box = e.box;
  const QSize hint(box.pixel_width, box.pixel_height);
  QWidget* outer = nullptr;
  QWidget* content = nullptr;
  // For a bordered BoxWidget the inset grows by the border plus 4 pixels, so rows clear the
  // painted edge. For example, margin 8 with border 2 gives an inset of 14.
  int inset = box.margin;
  if (e.kind == Kind::Frame && !e.text.empty()) {
    auto* group = new QGroupBox(detail::literal_caption(e.text), parent);
    outer = content = group;
  } else if (box.scroll_x || box.scroll_y) {
    auto* area = new ScrollBox(parent, hint, box.scroll_x, box.scroll_y);
    area->setFrameShape(QFrame::NoFrame);
    // A resizable content widget stretches to fill the viewport in a direction that does not
    // scroll.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(box.scroll_x ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(box.scroll_y ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    content = new QWidget(area);
    // The viewport takes the background, so space beyond the content matches the box.
    detail::set_colours(area->viewport(), {}, e.background, false);
    outer = area;
  } else {
    outer = content = new BoxWidget(parent, hint, box.border, to_qcolor(box.border_colour));
    inset += std::max(box.border, 0) > 0 ? box.border + 4 : 0;
  }
  // The font is set on the content before add_rows creates the children, so they inherit it before
  // their sizes in characters are worked out.
  if (e.font) content->setFont(detail::to_qfont(*e.font, content->font()));
  detail::set_colours(outer, e.colour, e.background, false);
  if (content != outer) detail::set_colours(content, e.colour, e.background, false);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(inset, inset, inset, inset);
  add_rows(e.layout, content, column, box);
  // The content is handed to the scroll area only once it holds its rows; group boxes and
  // BoxWidgets fail the cast.
  if (auto* area = qobject_cast<QScrollArea*>(outer)) area->setWidget(content);

  // Expanding wins over a pixel size: an expanding box keeps its pixel size only as a size hint,
  // never as a fixed size.
  QSizePolicy policy = outer->sizePolicy();
  if (e.expand_x) {
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
  } else if (box.pixel_width > 0) {
    outer->setFixedWidth(box.pixel_width);
  }
  if (e.expand_y) {
    policy.setVerticalPolicy(QSizePolicy::Expanding);
  } else if (box.pixel_height > 0) {
    outer->setFixedHeight(box.pixel_height);
  }
  outer->setSizePolicy(policy);
  return outer;
}

}  // namespace hb::gui
