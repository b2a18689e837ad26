#pragma once
// What one pass of the window loop hands back to start-up.
#include <string>

namespace hb::shell {

struct Outcome {
  enum class Kind { quit, nav, restore };
  Kind kind = Kind::quit;
  std::string payload;  // screen id for nav, snapshot path for restore

  [[nodiscard]] static Outcome quit() { return {Kind::quit, {}}; }
  [[nodiscard]] static Outcome nav(std::string screen) { return {Kind::nav, std::move(screen)}; }
  [[nodiscard]] static Outcome restore(std::string path) { return {Kind::restore, std::move(path)}; }

  bool operator==(const Outcome&) const = default;
};

}  // namespace hb::shell
