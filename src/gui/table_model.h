#pragma once
// The one small read-only model behind every table: rows of strings, turned
// into QStrings only when the view asks for a visible cell, so a table of
// tens of thousands of rows builds at once (gui layer only).
#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace hb::gui::detail {

class TableModel : public QAbstractTableModel {
 public:
  TableModel(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows,
             Qt::Alignment alignment, QObject* parent);

  void set_rows(std::vector<std::vector<std::string>> rows);
  [[nodiscard]] const std::vector<std::vector<std::string>>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<std::string> headings_;
  std::vector<std::vector<std::string>> rows_;
  int columns_ = 0;
  Qt::Alignment alignment_;
};

}  // namespace hb::gui::detail
