#pragma once
#include <string>
#include <string_view>

namespace hb {

// Writes user text inside a message the way every message of the program does:
// between single quotes, or double quotes when the text holds a single quote
// and no double quote; backslash, the quote in use and control characters are
// escaped so a message can never be broken up by what the user typed.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace hb
