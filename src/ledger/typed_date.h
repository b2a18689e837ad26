#pragma once
// Dates as people type them into a box or on the command line. A British
// household writes the day first, so "05/04/2026" is the fifth of April and
// never May the fourth.
#include <optional>
#include <string>
#include <string_view>

namespace hb::ledger {

// "YYYY-MM-DD" for "17/12/2026", "17/12/26", "17-12-2026", "17.12.2026",
// "17 Dec 2026", "17 December 2026", "2026-12-17", "today" or "yesterday"
// (the clock's day, any case); nothing for anything else, an impossible day
// ("31/02/2026") included.
[[nodiscard]] std::optional<std::string> read_typed_date(std::string_view text);

// read_typed_date, or Error "<field>: could not read '<text>' — try
// 17/12/2026." naming the box; a blank box gets "<field>: enter a date.".
[[nodiscard]] std::string require_typed_date(std::string_view text, std::string_view field);

// require_typed_date for a box that may be left blank: blank gives "".
[[nodiscard]] std::string optional_typed_date(std::string_view text, std::string_view field);

}  // namespace hb::ledger
