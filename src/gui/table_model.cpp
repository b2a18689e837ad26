#include "gui/table_model.h"

#include <algorithm>
#include <utility>

namespace hb::gui::detail {
namespace {

int widest(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows) {
  std::size_t n = headings.size();
  for (const auto& row : rows) n = std::max(n, row.size());
  return static_cast<int>(n);
}

}  // namespace

TableModel::TableModel(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows,
                       Qt::Alignment alignment, QObject* parent)
    : QAbstractTableModel(parent),
      headings_(std::move(headings)),
      rows_(std::move(rows)),
      columns_(widest(headings_, rows_)),
      alignment_(alignment) {}

void TableModel::set_rows(std::vector<std::vector<std::string>> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  columns_ = widest(headings_, rows_);
  endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment_ | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  const auto column = static_cast<std::size_t>(index.column());
  if (column >= row.size()) return QString();
  return QString::fromStdString(row[column]);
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
