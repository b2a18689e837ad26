#pragma once
// A count with its noun in the right number: "1 row", "3 rows", "0 categories".
#include <cstdint>
#include <string>
#include <string_view>

namespace hb {

[[nodiscard]] inline std::string count_of(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 || n == -1 ? one : many);
}

// For the nouns that only add an "s".
[[nodiscard]] inline std::string count_of(std::int64_t n, std::string_view one) {
  return count_of(n, one, std::string(one) + "s");
}

}  // namespace hb
