#pragma once
// Plain-text tables for the terminal: headings, a rule, and the cells padded
// to the widest entry of each column (counted in characters, not bytes, so
// "£" and "—" line up).
#include <ostream>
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

// Cells are made single-line (line breaks and tabs shown as blanks) and
// terminal-safe, so a memo can never break the layout or drive the terminal. A row shorter than the headings
// is padded.
void print_table(std::ostream& out, const std::vector<Column>& columns, const std::vector<TableRow>& rows);

// "yes"/"no" for flags in tables.
[[nodiscard]] inline std::string yes_no(bool flag) { return flag ? "yes" : "no"; }

}  // namespace hb::cli
