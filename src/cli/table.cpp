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

// True when one_line would change the text: it holds a control character.
bool needs_escaping(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch < 0x20 || ch == 0x7F) return true;
    if (ch == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
      return true;
  }
  return false;
}

// Output is gathered in one buffer and handed to the stream in large pieces:
// a table of many thousand rows is otherwise mostly time spent in the stream.
constexpr std::size_t FLUSH_AT = 1 << 16;

}  // namespace

void print_table(std::ostream& out, const std::vector<Column>& columns, const std::vector<TableRow>& rows) {
  const std::size_t n = columns.size();
  static const std::string blank;
  // A cell as printed: most are printed as they are; one holding a control
  // character is made single-line and terminal-safe on each use (rare).
  const auto cell = [&](const TableRow& row, std::size_t c) -> const std::string& {
    return c < row.size() ? row[c] : blank;
  };
  std::vector<std::size_t> widths(n, 0);
  for (std::size_t c = 0; c < n; ++c) widths[c] = display_width(columns[c].heading);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < n && c < row.size(); ++c) {
      const std::string& text = row[c];
      const std::size_t w = needs_escaping(text) ? display_width(one_line(text)) : display_width(text);
      widths[c] = std::max(widths[c], w);
    }
  }

  std::string buffer;
  buffer.reserve(FLUSH_AT + 1024);
  const auto write_line = [&](const auto& text_of) {
    for (std::size_t c = 0; c < n; ++c) {
      if (c > 0) buffer.append(2, ' ');
      const std::string& raw = text_of(c);
      std::string escaped;
      const bool escape = needs_escaping(raw);
      if (escape) escaped = one_line(raw);
      const std::string& text = escape ? escaped : raw;
      const std::size_t gap = widths[c] - display_width(text);
      if (columns[c].right) {
        buffer.append(gap, ' ');
        buffer += text;
      } else {
        buffer += text;
        if (c + 1 != n) buffer.append(gap, ' ');
      }
    }
    buffer += '\n';
    if (buffer.size() >= FLUSH_AT) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  };

  write_line([&](std::size_t c) -> const std::string& { return columns[c].heading; });
  std::vector<std::string> rule(n);
  for (std::size_t c = 0; c < n; ++c) rule[c] = std::string(widths[c], '-');
  write_line([&](std::size_t c) -> const std::string& { return rule[c]; });
  for (const auto& row : rows) write_line([&](std::size_t c) -> const std::string& { return cell(row, c); });
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

}  // namespace hb::cli
