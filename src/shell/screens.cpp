/*
 * Answers screen-id lookups against SCREENS by exact, case-sensitive comparison, and joins every
 * id in table order.
 */
#include "shell/screens.h"

namespace hb::shell {

bool is_screen_id(std::string_view id) { return screen_label(id).has_value(); }

std::optional<std::string> screen_label(std::string_view id) {
  for (const auto& s : SCREENS) {
    if (id == s.id) return std::string(s.label);
  }
  return std::nullopt;
}

std::string screen_ids_joined() {
  std::string out;
  for (const auto& s : SCREENS) {
    // A separator goes before each id but the first.
    if (!out.empty()) out += ", ";
    out += s.id;
  }
  return out;
}

}  // namespace hb::shell
