// A report's chart as an image, painted from the plan's display list the way
// the Reports screen's canvas paints it, for the PDF and the printed page.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "export/report_pdf.h"

namespace hb::exports {
namespace {

using ledger::reports::ChartShape;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QColor colour_of(const std::string& hex) { return hex.empty() ? QColor() : QColor(qs(hex)); }

// The text cut to its widest: the head loses characters behind an ellipsis
// while the tail (a legend's amount) stays whole.
QString fitted(const QFontMetricsF& metrics, const ChartShape& shape) {
  const QString whole = qs(shape.text);
  if (shape.max_width <= 0 || metrics.horizontalAdvance(whole) <= shape.max_width) return whole;
  const std::size_t split = shape.keep_tail < shape.text.size() ? shape.text.size() - shape.keep_tail : 0;
  const QString head = qs(shape.text.substr(0, split));
  const QString tail = qs(shape.text.substr(split));
  const qreal room = shape.max_width - metrics.horizontalAdvance(tail);
  if (split == 0 || room <= metrics.horizontalAdvance(QChar(0x2026))) {
    return metrics.elidedText(whole, Qt::ElideRight, shape.max_width);
  }
  return metrics.elidedText(head, Qt::ElideRight, room) + tail;
}

}  // namespace

QImage _chart_image(const std::vector<ChartShape>& shapes, double scale) {
  const double width = ledger::reports::CHART_WIDTH;
  const double height = ledger::reports::CHART_HEIGHT;
  QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  // The canvas's y grows upward from its bottom edge.
  const auto box = [height](const ChartShape& s) {
    return QRectF(QPointF(std::min(s.x0, s.x1), height - std::max(s.y0, s.y1)),
                  QPointF(std::max(s.x0, s.x1), height - std::min(s.y0, s.y1)));
  };
  for (const ChartShape& s : shapes) {
    const QColor line = colour_of(s.colour);
    QPen pen = line.isValid() ? QPen(line, s.line_width) : QPen(Qt::NoPen);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QColor fill = colour_of(s.fill);
    painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    switch (s.kind) {
      case ChartShape::Kind::rectangle:
        painter.drawRect(box(s));
        break;
      case ChartShape::Kind::oval:
        painter.drawEllipse(box(s));
        break;
      case ChartShape::Kind::pie_slice:
        painter.drawPie(box(s), qRound(s.start * 16), qRound(s.extent * 16));
        break;
      case ChartShape::Kind::line:
        painter.drawLine(QPointF(s.x0, height - s.y0), QPointF(s.x1, height - s.y1));
        break;
      case ChartShape::Kind::text: {
        QFont font(qs(std::string(ledger::reports::CHART_FONT)));
        // Points as the screen shows them (96 to the inch), in canvas pixels.
        font.setPixelSize(std::max(1, qRound(s.font_size * 96.0 / 72.0)));
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QString text = fitted(metrics, s);
        const double w = metrics.horizontalAdvance(text);
        const double h = metrics.height();
        double x = s.x0;
        double y = height - s.y0;
        if (s.anchor == ChartShape::Anchor::centre) {
          x -= w / 2;
          y -= h / 2;
        }
        painter.setPen(line.isValid() ? line : QColor(Qt::black));
        painter.drawText(QRectF(x, y, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        break;
      }
    }
  }
  painter.end();
  return image;
}

}  // namespace hb::exports
