#pragma once
// Where the user was in a window: which rows of each table were selected,
// which row was at the top of each table, and how far each scrolling column
// was scrolled. The program rebuilds its window after every action; carried
// from the old window to the new one, the place keeps the user where they were.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gui/window.h"

namespace hb::gui {

// A row remembered by its position and by its first cell (a table's first
// column is its rows' identity, often hidden), so it is found again after
// rows were added or removed above it.
struct PlacedRow {
  int position = 0;
  std::string first_cell{};
  bool operator==(const PlacedRow&) const = default;
};

struct ViewPlace {
  std::map<std::string, std::vector<PlacedRow>> selected{};  // table key -> its selected rows
  std::map<std::string, PlacedRow> top_row{};                // table key -> the row shown at its top
  std::map<std::string, std::pair<int, int>> scrolled{};     // scrolling column key -> (x, y) in pixels
  bool operator==(const ViewPlace&) const = default;
};

// How far from a row's old position it is looked for again.
inline constexpr int PLACE_SEARCH_ROWS = 64;

[[nodiscard]] ViewPlace capture_place(const Window& window);
// Puts the place back on the elements of `window` with the same keys: a row
// whose first cell is no longer near its old position is left unselected,
// and a table whose top row is gone stays at its top. Scroll positions are
// applied once the window has been laid out.
void restore_place(Window& window, const ViewPlace& place);

}  // namespace hb::gui
