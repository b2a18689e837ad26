/*
 * Wraps text in quotes for messages. The quote character is picked first, then each byte is
 * copied, with backslashes, the chosen quote and control characters (including UTF-8 C1 controls)
 * escaped.
 */
#include "ledger/quote.h"

#include <cstdio>

namespace hb {
namespace {

// Gives "\x" and two lowercase hex digits; the buffer holds those four characters and the
// terminator.
std::string hex_escape(unsigned char c) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\x%02x", c);
  return buf;
}

}  // namespace

std::string quoted(std::string_view text) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  // "it's" is wrapped in double quotes with nothing escaped. Text holding both kinds of quote uses
  // single quotes and escapes its single quotes.
  const char q = (has_single && !has_double) ? '"' : '\'';
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back(q);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    // U+0080 to U+009F (C1 controls) are two bytes in UTF-8: 0xC2 and the code.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (c1) {
      // A two-byte C1 control is shown by its second byte alone, so U+0085 becomes "\x85".
      out += hex_escape(next);
      ++i;
    } else if (ch == '\\' || ch == q) {
      out.push_back('\\');
      out.push_back(ch);
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += hex_escape(c);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back(q);
  return out;
}

}  // namespace hb
