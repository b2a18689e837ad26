#pragma once
// Calendar dates as the ledger stores them: text "YYYY-MM-DD".
#include <optional>
#include <string>
#include <string_view>

namespace hb::dates {

struct Ymd {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  auto operator<=>(const Ymd&) const = default;
};

[[nodiscard]] bool is_leap(int year);
[[nodiscard]] int days_in_month(int year, int month);
// Exactly "YYYY-MM-DD" naming a real calendar day (year 0001..9999).
[[nodiscard]] std::optional<Ymd> parse_iso(std::string_view text);
[[nodiscard]] bool is_iso_date(std::string_view text);
[[nodiscard]] std::string format_iso(const Ymd& d);
// Day arithmetic through a day count (proleptic Gregorian calendar).
[[nodiscard]] long long to_days(const Ymd& d);
[[nodiscard]] Ymd from_days(long long days);
[[nodiscard]] Ymd add_days(const Ymd& d, long long n);
// Adds whole months, clamping the day to the last day of the target month.
[[nodiscard]] Ymd add_months(const Ymd& d, int months);

}  // namespace hb::dates
