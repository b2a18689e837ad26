#pragma once
// Trimming of names, keys and amounts typed by the user: surrounding white
// space goes, everything inside stays as typed. The no-break space (U+00A0)
// counts as white space: bank exports and pasted text are full of it.
#include <string>
#include <string_view>

namespace hb::ledger::detail {

[[nodiscard]] inline constexpr bool is_blank_char(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline constexpr std::string_view NO_BREAK_SPACE = "\xC2\xA0";
// Invisible, and carried into cells by exports and pasted text: trimmed too.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

[[nodiscard]] inline constexpr std::string_view trim_view(std::string_view s) {
  while (!s.empty()) {
    if (is_blank_char(s.front())) {
      s.remove_prefix(1);
    } else if (s.starts_with(NO_BREAK_SPACE)) {
      s.remove_prefix(NO_BREAK_SPACE.size());
    } else if (s.starts_with(BYTE_ORDER_MARK)) {
      s.remove_prefix(BYTE_ORDER_MARK.size());
    } else {
      break;
    }
  }
  while (!s.empty()) {
    if (is_blank_char(s.back())) {
      s.remove_suffix(1);
    } else if (s.ends_with(NO_BREAK_SPACE)) {
      s.remove_suffix(NO_BREAK_SPACE.size());
    } else if (s.ends_with(BYTE_ORDER_MARK)) {
      s.remove_suffix(BYTE_ORDER_MARK.size());
    } else {
      break;
    }
  }
  return s;
}

[[nodiscard]] inline std::string trim(std::string_view s) { return std::string(trim_view(s)); }

}  // namespace hb::ledger::detail
