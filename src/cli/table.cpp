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

// Large enough that a block is filled many rows at a time.
constexpr std::size_t BLOCK_SIZE = 1 << 20;

}  // namespace

Table::Table(std::vector<Column> columns) : columns_(std::move(columns)), widths_(columns_.size(), 0) {
  for (std::size_t c = 0; c < columns_.size(); ++c) widths_[c] = display_width(columns_[c].heading);
}

void Table::add_row(std::span<const std::string_view> cells) {
  std::string escaped;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    std::string_view text;
    if (c < cells.size()) {
      text = cells[c];
      if (needs_escaping(text)) text = escaped = one_line(text);
    }
    if (blocks_.empty() || blocks_.back().size() + text.size() + 1 > blocks_.back().capacity()) {
      blocks_.emplace_back().reserve(std::max(BLOCK_SIZE, text.size() + 1));
    }
    blocks_.back().append(text).push_back('\0');
    widths_[c] = std::max(widths_[c], display_width(text));
  }
  ++rows_;
}

void Table::add_row(const TableRow& cells) {
  std::vector<std::string_view> views(cells.begin(), cells.end());
  add_row(std::span<const std::string_view>(views));
}

void Table::print(std::ostream& out) const {
  const std::size_t n = columns_.size();
  std::string buffer;
  buffer.reserve(FLUSH_AT + 1024);
  const auto write_line = [&](const auto& text_of) {
    for (std::size_t c = 0; c < n; ++c) {
      if (c > 0) buffer.append(2, ' ');
      const std::string_view text = text_of(c);
      const std::size_t gap = widths_[c] - display_width(text);
      if (columns_[c].right) {
        buffer.append(gap, ' ');
        buffer.append(text);
      } else {
        buffer.append(text);
        if (c + 1 != n) buffer.append(gap, ' ');
      }
    }
    buffer += '\n';
    if (buffer.size() >= FLUSH_AT) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  };

  write_line([&](std::size_t c) { return std::string_view(columns_[c].heading); });
  std::vector<std::string> rule(n);
  for (std::size_t c = 0; c < n; ++c) rule[c] = std::string(widths_[c], '-');
  write_line([&](std::size_t c) { return std::string_view(rule[c]); });
  // The cells again, in the order they were added.
  std::size_t block = 0;
  std::size_t at = 0;
  const auto next_cell = [&](std::size_t) {
    if (at == blocks_[block].size()) {
      ++block;
      at = 0;
    }
    const std::string_view rest = std::string_view(blocks_[block]).substr(at);
    const std::string_view text = rest.substr(0, rest.find('\0'));
    at += text.size() + 1;
    return text;
  };
  for (std::size_t r = 0; r < rows_; ++r) write_line(next_cell);
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

void print_table(std::ostream& out, const std::vector<Column>& columns, const std::vector<TableRow>& rows) {
  Table table(columns);
  for (const auto& row : rows) table.add_row(row);
  table.print(out);
}

}  // namespace hb::cli
