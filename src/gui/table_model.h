#pragma once
// The one small read-only model behind every table: rows of strings, turned
// into QStrings only when the view asks for a visible cell, so a table of
// tens of thousands of rows builds at once. A table with a row source holds
// only the few pages of rows last shown, so a listing of a million rows costs
// no more than one of a hundred (gui layer only).
#include <QAbstractTableModel>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/element.h"

namespace hb::gui::detail {

class TableModel : public QAbstractTableModel {
 public:
  TableModel(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows,
             std::shared_ptr<TableSource> source, Qt::Alignment alignment, QObject* parent);

  // Replaces the rows (and any source) with these.
  void set_rows(std::vector<std::vector<std::string>> rows);
  [[nodiscard]] std::size_t row_total() const;
  // The cells of one row; throws std::out_of_range past the last.
  [[nodiscard]] std::vector<std::string> row(std::size_t index) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  using Page = std::pair<std::size_t, std::vector<std::vector<std::string>>>;  // first row, rows
  // The row from the held rows or the source's page cache; null past the end.
  [[nodiscard]] const std::vector<std::string>* find_row(std::size_t index) const;

  std::vector<std::string> headings_;
  std::vector<std::vector<std::string>> rows_;
  std::shared_ptr<TableSource> source_;
  std::size_t source_rows_ = 0;
  mutable std::deque<Page> pages_;  // most recently used first
  int columns_ = 0;
  Qt::Alignment alignment_;
};

}  // namespace hb::gui::detail
