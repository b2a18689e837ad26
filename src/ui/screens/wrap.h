#pragma once
// Long captions of the record screens wrap over a few lines across the pane
// instead of widening it past the window.
#include "gui/element.h"

namespace hb::ui {

inline void wrap_lines(gui::Element& text, int lines) {
  text.width = 110;  // the narrowest it gets; it widens with the pane
  text.height = lines;
  text.expand_x = true;
}

// The subtitle of a _title block, wrapped.
inline gui::Layout wrapped_title(gui::Layout title, int lines) {
  if (title.size() > 1 && !title[1].empty()) wrap_lines(title[1].front(), lines);
  return title;
}

// A _todo hint, wrapped.
inline gui::Row wrapped_row(gui::Row row, int lines) {
  if (!row.empty()) wrap_lines(row.front(), lines);
  return row;
}

}  // namespace hb::ui
