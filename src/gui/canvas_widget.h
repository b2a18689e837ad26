#pragma once
// The widget behind a Canvas element (gui layer only).
#include <QWidget>

#include "gui/canvas.h"

class QPainter;

namespace hb::gui::detail {

// Paints shapes given in bottom-left-origin coordinates onto a painter whose
// device is `canvas_height` pixels tall. Erase entries are not expected here.
void paint_display_list(QPainter& painter, const DisplayList& shapes, double canvas_height);

class CanvasWidget : public QWidget {
 public:
  CanvasWidget(int width, int height, QWidget* parent);
  // Appends shapes; an Erase drops everything before it.
  void add(const DisplayList& shapes);
  void clear();
  [[nodiscard]] const DisplayList& shapes() const { return shapes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DisplayList shapes_;
};

}  // namespace hb::gui::detail
