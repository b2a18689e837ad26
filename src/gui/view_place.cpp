/*
 * Captures and restores the user's place in a window through the Window interface and the widgets
 * it names by key. capture_place records, for each keyed table, its selected rows and its top row
 * as a position with a first cell, and each keyed scroll area's offsets. restore_place looks each
 * row up again near its old position and puts back the selection, top row and offsets. Only
 * widgets with an objectName take part, since that name is the key.
 */
#include "gui/view_place.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "gui/qt_util.h"

namespace hb::gui {
namespace {

// Empty when the row cannot be read (a listing that shrank since it was shown).
std::string first_cell(const Window& window, const std::string& key, int position) {
  try {
    const auto cells = window.row(key, static_cast<std::size_t>(position));
    // A row with no cells gives an empty first cell, which find_again never matches.
    return cells.empty() ? std::string() : cells.front();
  } catch (const std::exception&) {
    return {};
  }
}

// The row now holding `row`'s first cell: its old position first, then
// outwards from it; none when it is not within reach.
std::optional<int> find_again(const Window& window, const std::string& key, const PlacedRow& row) {
  const int count = static_cast<int>(window.row_count(key));
  if (count == 0) return std::nullopt;
  // Searches outwards: distance 0 checks the old position, then each distance d checks position -
  // d before position + d, so a row moved from 10 to 12 is found at distance 2 and one moved 65
  // rows is not.
  for (int distance = 0; distance <= PLACE_SEARCH_ROWS; ++distance) {
    for (const int position : {row.position - distance, row.position + distance}) {
      // At distance 0 both candidates are the same position; the last test skips the second.
      if (position < 0 || position >= count || (distance == 0 && position != row.position)) continue;
      // A remembered empty first cell never matches, so such a row is not found again.
      if (!row.first_cell.empty() && first_cell(window, key, position) == row.first_cell) return position;
    }
  }
  return std::nullopt;
}

std::vector<QTableView*> tables_of(const Window& window) {
  std::vector<QTableView*> out;
  if (!window.widget()) return out;
  for (auto* view : window.widget()->findChildren<QTableView*>()) {
    if (!view->objectName().isEmpty()) out.push_back(view);
  }
  return out;
}

}  // namespace

ViewPlace capture_place(const Window& window) {
  ViewPlace place;
  if (!window.widget()) return place;
  for (QTableView* view : tables_of(window)) {
    const std::string key = detail::ss(view->objectName());
    if (!window.has(key)) continue;
    const Value value = window.value(key);
    if (const auto* rows = std::get_if<Rows>(&value)) {
      std::vector<PlacedRow> selected;
      for (const int position : *rows) selected.push_back({position, first_cell(window, key, position)});
      if (!selected.empty()) place.selected[key] = std::move(selected);
    }
    // rowAt(0) is -1 on an empty view and 0 at the top; neither is stored, so a table at its top
    // keeps no entry.
    const int top = view->rowAt(0);
    if (top > 0) place.top_row[key] = {top, first_cell(window, key, top)};
  }
  for (auto* area : window.widget()->findChildren<QScrollArea*>()) {
    if (area->objectName().isEmpty()) continue;
    const int x = area->horizontalScrollBar()->value();
    const int y = area->verticalScrollBar()->value();
    if (x != 0 || y != 0) place.scrolled[detail::ss(area->objectName())] = {x, y};
  }
  return place;
}

void restore_place(Window& window, const ViewPlace& place) {
  if (!window.widget()) return;
  for (const auto& [key, rows] : place.selected) {
    if (!window.has(key)) continue;
    Rows found;
    for (const PlacedRow& row : rows) {
      if (const auto position = find_again(window, key, row)) found.push_back(*position);
    }
    // Two remembered rows can land on one position; sorting and dropping duplicates selects it
    // once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.empty()) continue;
    try {
      window.update(key, {.selected = found});
    } catch (const std::invalid_argument&) {
      // A table that now allows fewer selected rows keeps none.
    }
  }
  // QPointer lets the deferred pass skip widgets destroyed before it runs.
  std::vector<std::pair<QPointer<QTableView>, int>> tops;
  for (const auto& [key, row] : place.top_row) {
    if (!window.has(key)) continue;
    const auto position = find_again(window, key, row);
    auto* view = qobject_cast<QTableView*>(window.element_widget(key));
    if (position && view) tops.emplace_back(view, *position);
  }
  std::vector<std::pair<QPointer<QScrollArea>, std::pair<int, int>>> areas;
  for (const auto& [key, xy] : place.scrolled) {
    // Every scroll area carrying the key as its name gets the offsets.
    for (auto* area : window.widget()->findChildren<QScrollArea*>(detail::qs(key)))
      areas.emplace_back(area, xy);
  }
  // Scroll ranges are known only once the window is laid out: now, and again
  // after the layout's own pass.
  const auto apply = [tops, areas] {
    for (const auto& [view, position] : tops) {
      if (view) view->scrollTo(view->model()->index(position, 0), QAbstractItemView::PositionAtTop);
    }
    for (const auto& [area, xy] : areas) {
      if (!area) continue;
      area->horizontalScrollBar()->setValue(xy.first);
      area->verticalScrollBar()->setValue(xy.second);
    }
  };
  // The first pass uses the layout as it stands; the zero-delay timer repeats it once pending
  // layout work is done, and being tied to the window widget it does not run if that widget is
  // gone.
  apply();
  QTimer::singleShot(0, window.widget(), apply);
}

}  // namespace hb::gui
