#include "cli/table.h"

#include <algorithm>

namespace hb::cli {

std::size_t display_width(std::string_view text) {
  std::size_t n = 0;
  for (const char ch : text) {
    // Every byte except UTF-8 continuation bytes starts a character.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string terminal_text(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    // C1 controls arrive in UTF-8 as 0xC2 0x80..0x9F; some terminals obey them too.
    const bool c1 =
        ch == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (ch >= 0x20 && ch != 0x7F && !c1) {
      out.push_back(static_cast<char>(ch));
      continue;
    }
    const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : ch;
    out += code >= 0x80 ? "\\u00" : "\\x";
    out.push_back(hex[code >> 4]);
    out.push_back(hex[code & 0xF]);
  }
  return out;
}

namespace {

std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
  }
  return terminal_text(out);
}

void pad(std::ostream& out, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) out.put(' ');
}

}  // namespace

void print_table(std::ostream& out, const std::vector<Column>& columns, const std::vector<TableRow>& rows) {
  const std::size_t n = columns.size();
  std::vector<std::size_t> widths(n, 0);
  for (std::size_t c = 0; c < n; ++c) widths[c] = display_width(columns[c].heading);
  std::vector<std::vector<std::string>> cells;
  cells.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<std::string> line(n);
    for (std::size_t c = 0; c < n && c < row.size(); ++c) {
      line[c] = one_line(row[c]);
      widths[c] = std::max(widths[c], display_width(line[c]));
    }
    cells.push_back(std::move(line));
  }

  const auto write_line = [&](const std::vector<std::string>& line) {
    std::string text;
    for (std::size_t c = 0; c < n; ++c) {
      if (c > 0) out << "  ";
      const std::size_t gap = widths[c] - display_width(line[c]);
      const bool last = c + 1 == n;
      if (columns[c].right) {
        pad(out, gap);
        out << line[c];
      } else {
        out << line[c];
        if (!last) pad(out, gap);
      }
    }
    out << '\n';
  };

  std::vector<std::string> headings(n);
  for (std::size_t c = 0; c < n; ++c) headings[c] = columns[c].heading;
  write_line(headings);
  std::vector<std::string> rule(n);
  for (std::size_t c = 0; c < n; ++c) rule[c] = std::string(widths[c], '-');
  write_line(rule);
  for (const auto& line : cells) write_line(line);
}

}  // namespace hb::cli
