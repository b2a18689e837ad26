/*
 * Gives an unbuilt screen's pane: its title block, then one muted NOT_BUILT_YET line.
 */
#include "ui/screens/placeholder.h"

#include <string>

#include "ui/blocks.h"

namespace hb::ui {

gui::Layout placeholder_pane(std::string_view title) {
  gui::Layout rows = _title(title);
  rows.push_back({gui::Text(std::string(NOT_BUILT_YET), {.font = gui::sans(10), .colour = P.muted})});
  return rows;
}

}  // namespace hb::ui
