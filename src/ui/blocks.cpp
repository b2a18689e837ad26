/*
 * Builds the blocks that screens share: titles, tables and hints, plus the lookup from account
 * kind label to kind code. Both table builders fill a TableSpec, one with ready rows and one with
 * a paged source. They then pass it to table_of, which sets the column widths, multiple selection,
 * colours and visible row count that every table shares.
 */
#include "ui/blocks.h"

#include <algorithm>

namespace hb::ui {

// Filled once at static initialisation from ledger::KIND_LABELS. emplace keeps the first code if
// two kinds share a label. std::less<> lets a lookup take a string_view without building a
// std::string.
const std::map<std::string, std::string, std::less<>> ACCOUNT_KIND_CODES = [] {
  std::map<std::string, std::string, std::less<>> codes;
  for (const auto& kind : ledger::KIND_LABELS) codes.emplace(kind.label, kind.code);
  return codes;
}();

// Without sub, the layout is the single title row.
gui::Layout _title(std::string_view text, const std::optional<std::string>& sub) {
  gui::Layout rows;
  rows.push_back({gui::Text(
      std::string(text),
      {.font = gui::sans(15, gui::FontStyle::Bold), .colour = P.dark, .pad = gui::Pad{0, 0, 4, 2}})});
  if (sub) {
    rows.push_back({gui::Text(*sub, {.font = gui::sans(9), .colour = P.muted, .pad = gui::Pad{0, 0, 0, 8}})});
  }
  return rows;
}

namespace {

gui::Row table_of(gui::TableSpec spec, std::size_t row_count, std::vector<int> col_widths, std::string key,
                  int height, std::optional<std::vector<bool>> visible_column_map, bool bind_return_key) {
  // The visible row count is the row count raised to at least 4, then capped at height. With the
  // default height of 14: 2 rows show 4, 8 rows show 8, and 30 rows show 14 with the rest
  // scrolling. A height below 4 caps even an empty table at that height.
  const int shown = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(row_count, 4), height));
  spec.col_widths = std::move(col_widths);
  // Without a map, whatever visible_columns the spec already held stays.
  if (visible_column_map) spec.visible_columns = std::move(*visible_column_map);
  spec.selection = gui::Selection::Multiple;
  spec.bind_return_key = bind_return_key;
  spec.alternate = P.panel;
  spec.selected = {P.white, P.mid_green};
  spec.heading = {P.white, P.header};
  return {gui::Table(std::move(key), std::move(spec),
                     {.height = shown,
                      .font = gui::sans(10),
                      .colour = P.dark,
                      .background = P.white,
                      .pad = gui::Pad{0, 0, 4, 4},
                      .justify = gui::Justify::Left,
                      .expand_x = true})};
}

}  // namespace

gui::Row _table(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows,
                std::vector<int> col_widths, std::string key, int height,
                std::optional<std::vector<bool>> visible_column_map, bool bind_return_key) {
  gui::TableSpec spec;
  spec.headings = std::move(headings);
  // The count is read before rows is moved into the spec, because rows is empty after the move.
  const std::size_t count = rows.size();
  spec.rows = std::move(rows);
  return table_of(std::move(spec), count, std::move(col_widths), std::move(key), height,
                  std::move(visible_column_map), bind_return_key);
}

gui::Row _paged_table(std::vector<std::string> headings, std::shared_ptr<gui::TableSource> source,
                      std::vector<int> col_widths, std::string key, int height,
                      std::optional<std::vector<bool>> visible_column_map, bool bind_return_key) {
  gui::TableSpec spec;
  spec.headings = std::move(headings);
  // The source is asked for its size only once, at build time, so rows it gains later do not
  // change the table's shown height.
  const std::size_t count = source->row_count();
  spec.source = std::move(source);
  return table_of(std::move(spec), count, std::move(col_widths), std::move(key), height,
                  std::move(visible_column_map), bind_return_key);
}

gui::Element _todo_cell(std::string_view note) {
  return gui::Text(
      std::string(note),
      {.font = gui::sans(10, gui::FontStyle::Italic), .colour = P.warning, .pad = gui::Pad{0, 0, 10, 4}});
}

gui::Row _todo(std::string_view note) { return {_todo_cell(note)}; }

// An absent label and the live-accounts label both give false.
bool shows_archived(std::optional<std::string_view> filter_label) {
  return filter_label && *filter_label == ACCT_FILTER_ALL;
}

}  // namespace hb::ui
