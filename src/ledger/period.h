#pragma once
// Report periods and UK tax-year labels.
//
// A tax year is kept as the calendar year it starts in (2025 runs from
// 6 April 2025 to 5 April 2026) and shown "2025/26". A period is what a
// report covers: a month, a calendar year, a tax year, a range of days or
// the whole ledger, typed or picked from a preset. Its bounds are plain
// inclusive YYYY-MM-DD texts, so a report filters with `date >= ? AND
// date <= ?` and the date index serves it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hb::ledger {

// "2025/26", "2025-26", "2025 to 2026" (and a bare "2025") → 2025. The
// second year must follow the first: "2099/00" is 2099, "2025/27" is
// refused. Absent for anything else.
[[nodiscard]] std::optional<int> parse_tax_year(std::string_view text);
// The same, throwing Error with a message naming the accepted forms.
[[nodiscard]] int require_tax_year(std::string_view text);
// "2025/26".
[[nodiscard]] std::string tax_year_label(int year);
// "2025/26 (6 April 2025 – 5 April 2026)".
[[nodiscard]] std::string tax_year_title(int year);

enum class PeriodKind { all, month, year, tax_year, range };

struct Period {
  PeriodKind kind = PeriodKind::all;
  std::optional<std::string> start = std::nullopt;  // inclusive YYYY-MM-DD; absent for All
  std::optional<std::string> end = std::nullopt;
  std::string label = "All";                        // how the period is shown
  std::optional<int> tax_year = std::nullopt;       // set for a tax year
  std::optional<std::string> month = std::nullopt;  // YYYY-MM, set for a month
  std::optional<int> year = std::nullopt;           // set for a calendar year
  bool operator==(const Period&) const = default;
};

// The presets offered beside the period box, in that order.
inline constexpr std::array<std::string_view, 6> PERIOD_PRESETS{
    "This month", "Last month", "This tax year", "Last tax year", "This year", "All",
};

// A period as typed: a preset (any letter case), "" or "All", a month
// "2026-12", a calendar year "2026", a tax year in any of its three forms, or
// a range "2026-01-01..2026-03-31". Presets count from `today` (YYYY-MM-DD).
// A "YYYY-MM" text whose MM is a month is a month, so "2011-12" is December
// 2011; write "2011/12" for the tax year. Throws Error for anything else.
[[nodiscard]] Period parse_period(std::string_view text, std::string_view today);

// The tax year a report about one tax year shows for a period: the period's
// own, or the one its last day falls in; for All, the one today falls in.
[[nodiscard]] int tax_year_for(const Period& period, std::string_view today);

}  // namespace hb::ledger
