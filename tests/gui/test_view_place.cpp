// A window rebuilt after an action keeps the user's place: selected rows and
// the row at the top follow their first cell, scrolled columns their offset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include "gui/view_place.h"
#include "gui/window.h"
#include "support/qt_app.h"

namespace hb::gui {
namespace {

// Rows with ids first..first+n-1, newest first as the register lists them.
Layout listing(int newest, int n, int filler_rows = 0) {
  std::vector<std::vector<std::string>> rows;
  for (int id = newest; id > newest - n; --id)
    rows.push_back({std::to_string(id), "row " + std::to_string(id)});
  Layout inner = {
      {Table("-T-", {.headings = {"ID", "Name"}, .rows = rows, .col_widths = {4, 12}}, {.height = 8})}};
  for (int i = 0; i < filler_rows; ++i) inner.push_back({Text("filler " + std::to_string(i))});
  return {{Column(std::move(inner), {.scroll_y = true, .pixel_width = 300, .pixel_height = 200},
                  {.key = "-CONTENT-"})}};
}

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

int top_row(Window& w) { return qobject_cast<QTableView*>(w.element_widget("-T-"))->rowAt(0); }

int content_y(Window& w) {
  return qobject_cast<QScrollArea*>(w.element_widget("-CONTENT-"))->verticalScrollBar()->value();
}

TEST(ViewPlace, SelectionAndTopRowFollowTheirRowsWhenARowIsAddedAbove) {
  Window before(listing(200, 100, 40));
  settle();
  before.update("-T-", {.selected = Rows{10, 11}});
  auto* view = qobject_cast<QTableView*>(before.element_widget("-T-"));
  view->scrollTo(view->model()->index(40, 0), QAbstractItemView::PositionAtTop);
  qobject_cast<QScrollArea*>(before.element_widget("-CONTENT-"))->verticalScrollBar()->setValue(120);
  settle();
  const ViewPlace place = capture_place(before);
  ASSERT_EQ(place.selected.at("-T-"), (std::vector<PlacedRow>{{10, "190"}, {11, "189"}}));
  ASSERT_EQ(place.top_row.at("-T-"), (PlacedRow{40, "160"}));
  ASSERT_EQ(place.scrolled.at("-CONTENT-"), (std::pair<int, int>{0, 120}));

  Window after(listing(201, 101, 40));  // a new row at the top
  restore_place(after, place);
  settle();
  EXPECT_EQ(after.value("-T-"), Value(Rows{11, 12}));
  EXPECT_EQ(top_row(after), 41);
  EXPECT_EQ(content_y(after), 120);
}

TEST(ViewPlace, RowsThatAreGoneAreNotSelectedAndAnotherListStartsAtItsTop) {
  Window before(listing(200, 100));
  settle();
  before.update("-T-", {.selected = Rows{5}});
  auto* view = qobject_cast<QTableView*>(before.element_widget("-T-"));
  view->scrollTo(view->model()->index(30, 0), QAbstractItemView::PositionAtTop);
  settle();
  const ViewPlace place = capture_place(before);

  Window other(listing(900, 100));  // another account's rows: no id in common
  restore_place(other, place);
  settle();
  EXPECT_EQ(other.value("-T-"), Value(Rows{}));
  EXPECT_EQ(top_row(other), 0);
}

}  // namespace
}  // namespace hb::gui
