#pragma once
// Trimming of names and keys typed by the user: surrounding ASCII white space
// goes, everything inside stays as typed.
#include <string>
#include <string_view>

namespace hb::ledger::detail {

[[nodiscard]] inline constexpr bool is_blank_char(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

[[nodiscard]] inline std::string trim(std::string_view s) {
  while (!s.empty() && is_blank_char(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank_char(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace hb::ledger::detail
