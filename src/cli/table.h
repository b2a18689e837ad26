#pragma once
// Plain-text tables for the terminal: headings, a rule, and the cells padded
// to the widest entry of each column (counted in characters, not bytes, so
// "£" and "—" line up).
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hb::cli {

struct Column {
  std::string heading;
  bool right = false;  // right-aligned (amounts and counts)
};

using TableRow = std::vector<std::string>;

// Number of characters of UTF-8 text (code points; invalid bytes count one each).
[[nodiscard]] std::size_t display_width(std::string_view text);

// Text for the terminal: every control character (an escape sequence in a
// memo, say) shown as \xNN or \u00NN, never sent raw.
[[nodiscard]] std::string terminal_text(std::string_view text);

// A table gathered row by row and printed whole at the end. Cells are made
// single-line (line breaks and tabs shown as blanks) and terminal-safe as they
// are added, so a memo can never break the layout or drive the terminal; they
// are kept one after another in one block of text, so a table of many
// thousand rows takes little more memory than its text. A row shorter than
// the headings is padded.
class Table {
 public:
  explicit Table(std::vector<Column> columns);

  void add_row(std::span<const std::string_view> cells);
  void add_row(std::initializer_list<std::string_view> cells) { add_row({cells.begin(), cells.size()}); }
  void add_row(const TableRow& cells);

  [[nodiscard]] std::size_t row_count() const { return rows_; }
  // Columns may change alignment until the table is printed.
  [[nodiscard]] std::vector<Column>& columns() { return columns_; }

  void print(std::ostream& out) const;

 private:
  std::vector<Column> columns_;
  std::vector<std::size_t> widths_;
  // Every cell as printed, each ended by a NUL (which a cell made
  // terminal-safe never holds), in blocks that are never moved once filled; a
  // cell that does not fit the last block starts the next.
  std::vector<std::string> blocks_;
  std::size_t rows_ = 0;
};

// The rows in a Table, printed.
void print_table(std::ostream& out, const std::vector<Column>& columns, const std::vector<TableRow>& rows);

// "yes"/"no" for flags in tables.
[[nodiscard]] inline std::string yes_no(bool flag) { return flag ? "yes" : "no"; }

}  // namespace hb::cli
