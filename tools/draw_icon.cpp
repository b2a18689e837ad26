// Draws the product icon, resources/hearthbook.png: a roof over an open book,
// in the program's palette, 128 x 128 with a transparent surround.
//
// Build and run (offscreen, no display needed):
//   g++ -std=c++20 -fPIC tools/draw_icon.cpp -o /tmp/draw_icon $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_icon resources/hearthbook.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icon OUTPUT.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QColor header("#0F4C39"), money_in("#17A673"), mid_green("#1B7F5A"), page("#F5F7F5"),
      selection("#D3E4D9"), warning("#B7791F");

  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  p.setPen(Qt::NoPen);
  p.setBrush(header);
  p.drawRoundedRect(QRectF(4, 4, 120, 120), 26, 26);

  // The roof.
  QPen roof(money_in, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(roof);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(24, 62), QPointF(64, 26), QPointF(104, 62)}));

  // The hearth's flame under the roof.
  QPainterPath flame;
  flame.moveTo(64, 40);
  flame.cubicTo(72, 48, 74, 56, 64, 62);
  flame.cubicTo(54, 56, 56, 48, 64, 40);
  p.setPen(Qt::NoPen);
  p.setBrush(warning);
  p.drawPath(flame);

  // The open book.
  p.setBrush(page);
  p.drawPolygon(QPolygonF({QPointF(24, 70), QPointF(61, 78), QPointF(61, 108), QPointF(24, 100)}));
  p.drawPolygon(QPolygonF({QPointF(67, 78), QPointF(104, 70), QPointF(104, 100), QPointF(67, 108)}));
  QPen lines(selection, 3, Qt::SolidLine, Qt::RoundCap);
  p.setPen(lines);
  for (int i = 0; i < 3; ++i) {
    double dy = 8.0 * i;
    p.drawLine(QPointF(31, 81 + dy), QPointF(54, 86 + dy));
    p.drawLine(QPointF(74, 86 + dy), QPointF(97, 81 + dy));
  }
  p.setPen(QPen(mid_green, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(64, 80), QPointF(64, 108));
  p.end();

  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
