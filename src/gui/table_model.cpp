/*
 * Serves a table's cells to the view either from rows held whole or from a TableSource read in
 * pages of PAGE_ROWS rows. find_row is the one path to a row: data() and row() both go through it.
 * For a source it fills or reorders a small most-recently-used page cache kept in mutable state,
 * so even const reads change the model. set_rows drops the source and the cache together inside a
 * model reset, so the view never sees a row count that no longer holds.
 */
#include "gui/table_model.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace hb::gui::detail {
namespace {

// Rows read from a source at a time, and pages kept: a few screens' worth.
constexpr std::size_t PAGE_ROWS = 128;
constexpr std::size_t PAGES_KEPT = 8;

// The column count is the widest of the headings and every row, so a ragged row still gets all its
// cells shown and shorter rows show blank where they end.
int widest(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows) {
  std::size_t n = headings.size();
  for (const auto& row : rows) n = std::max(n, row.size());
  return static_cast<int>(n);
}

}  // namespace

TableModel::TableModel(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows,
                       std::shared_ptr<TableSource> source, Qt::Alignment alignment, QObject* parent)
    : QAbstractTableModel(parent),
      headings_(std::move(headings)),
      rows_(std::move(rows)),
      source_(std::move(source)),
      source_rows_(source_ ? source_->row_count() : 0),
      columns_(widest(headings_, rows_)),
      alignment_(alignment) {}

void TableModel::set_rows(std::vector<std::vector<std::string>> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  source_.reset();
  source_rows_ = 0;
  pages_.clear();
  columns_ = widest(headings_, rows_);
  endResetModel();
}

std::size_t TableModel::row_total() const { return source_ ? source_rows_ : rows_.size(); }

const std::vector<std::string>* TableModel::find_row(std::size_t index) const {
  if (!source_) return index < rows_.size() ? &rows_[index] : nullptr;
  if (index >= source_rows_) return nullptr;
  // Pages start at multiples of PAGE_ROWS: index 300 falls in the page starting at 256, at offset
  // 44.
  const std::size_t first = index - index % PAGE_ROWS;
  auto it = std::find_if(pages_.begin(), pages_.end(), [first](const Page& p) { return p.first == first; });
  if (it == pages_.end()) {
    // The back of the deque is the least recently used page; evicting it before adding keeps at
    // most PAGES_KEPT pages.
    if (pages_.size() >= PAGES_KEPT) pages_.pop_back();
    std::vector<std::vector<std::string>> rows;
    try {
      rows = source_->rows(first, PAGE_ROWS);
    } catch (const std::exception&) {
      // Asked for while painting, where nothing may throw: rows that cannot
      // be read show blank, and the screen's own count and totals say why.
    }
    // A page that failed to read is still stored, empty, so it is not read again on every paint
    // until it is evicted.
    pages_.emplace_front(first, std::move(rows));
  } else if (it != pages_.begin()) {
    Page page = std::move(*it);
    pages_.erase(it);
    pages_.push_front(std::move(page));
  }
  // Both branches above leave the wanted page at the front.
  const auto& rows = pages_.front().second;
  const std::size_t offset = index - first;
  return offset < rows.size() ? &rows[offset] : nullptr;  // a source that shrank shows blank rows
}

std::vector<std::string> TableModel::row(std::size_t index) const {
  const auto* found = find_row(index);
  if (!found) throw std::out_of_range("no row " + std::to_string(index) + " in the table");
  return *found;
}

int TableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(row_total());
}

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Vertical centring is added to whatever horizontal alignment the table was given.
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment_ | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const auto* row = find_row(static_cast<std::size_t>(index.row()));
  const auto column = static_cast<std::size_t>(index.column());
  if (!row || column >= row->size()) return QString();
  return QString::fromStdString((*row)[column]);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const auto column = static_cast<std::size_t>(section);
  if (column >= headings_.size()) return QString();
  return QString::fromStdString(headings_[column]);
}

}  // namespace hb::gui::detail
