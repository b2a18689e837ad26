/*
 * Turns period text typed by a user into a Period with kind, ISO start and end days and a label,
 * with tax years that start on 6 April. parse_period tries the forms in this order: blank, a named
 * preset relative to today, a "from..to" range, a bare year, a YYYY-MM month, and then a tax year.
 * Anything else throws with the accepted forms listed. `today` is text and is parsed only when a
 * preset or tax_year_for needs it.
 */
#include "ledger/period.h"

#include <cctype>
#include <cstdio>

#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// Empty text is refused here, so "" never counts as a number.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// No sign or overflow handling; the callers here pass at most four digits that all_digits has
// already checked.
int to_int(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Four digits naming a year the calendar can hold, with room for the year after.
std::optional<int> four_digit_year(std::string_view text) {
  if (text.size() != 4 || !all_digits(text)) return std::nullopt;
  const int year = to_int(text);
  // Year 0000 is refused, and so is 9999, whose tax year would end in year 10000.
  if (year < 1 || year > 9998) return std::nullopt;
  return year;
}

std::string iso(int year, int month, int day) { return dates::format_iso({year, month, day}); }

Period month_period(int year, int month) {
  Period p;
  p.kind = PeriodKind::month;
  p.start = iso(year, month, 1);
  // The last day comes from days_in_month, so "2024-02" ends on 2024-02-29; the month key and the
  // label are both "2024-02".
  p.end = iso(year, month, dates::days_in_month(year, month));
  char key[16];
  std::snprintf(key, sizeof key, "%04d-%02d", year, month);
  p.month = key;
  p.label = key;
  return p;
}

Period year_period(int year) {
  Period p;
  p.kind = PeriodKind::year;
  p.start = iso(year, 1, 1);
  p.end = iso(year, 12, 31);
  p.year = year;
  p.label = std::to_string(year);
  return p;
}

Period tax_year_period(int year) {
  Period p;
  p.kind = PeriodKind::tax_year;
  // For example, tax year 2025 runs 2025-04-06..2026-04-05 with label "2025/26".
  p.start = iso(year, 4, 6);
  p.end = iso(year + 1, 4, 5);
  p.tax_year = year;
  p.label = tax_year_label(year);
  return p;
}

int tax_year_of_day(const dates::Ymd& day) {
  // From 6 April on, a day belongs to that year's tax year: 5 April 2026 gives 2025, 6 April 2026
  // gives 2026, and any January day gives the year before.
  return (day.month > 4 || (day.month == 4 && day.day >= 6)) ? day.year : day.year - 1;
}

dates::Ymd today_ymd(std::string_view today) {
  const auto day = dates::parse_iso(today);
  if (!day) throw Error("date must be YYYY-MM-DD, got " + hb::quoted(today));
  return *day;
}

std::optional<Period> preset(std::string_view text, std::string_view today) {
  // "All" gives a default Period. Preset names match ignoring case, and today is parsed only once
  // the text is known to be a preset, so a bad today cannot break other forms.
  if (iequal(text, "All")) return Period{};
  const auto is = [&](std::string_view name) { return iequal(text, name); };
  if (!is("This month") && !is("Last month") && !is("This tax year") && !is("Last tax year") &&
      !is("This year")) {
    return std::nullopt;
  }
  const dates::Ymd day = today_ymd(today);
  if (is("This month")) return month_period(day.year, day.month);
  if (is("Last month")) {
    // Stepping back from day 1 avoids month-end overflow: 31 March goes to February, not to a day
    // past its end.
    const dates::Ymd last = dates::add_months({day.year, day.month, 1}, -1);
    return month_period(last.year, last.month);
  }
  if (is("This tax year")) return tax_year_period(tax_year_of_day(day));
  if (is("Last tax year")) return tax_year_period(tax_year_of_day(day) - 1);
  // Only "This year" reaches here, given the check above.
  return year_period(day.year);
}

[[noreturn]] void refuse(std::string_view text) {
  throw Error(
      "period must be a month (2026-12), a year (2026), a tax year (2025/26), a range "
      "(2026-01-01..2026-03-31) or All, got " +
      hb::quoted(text));
}

}  // namespace

std::optional<int> parse_tax_year(std::string_view text) {
  const std::string_view t = detail::trim_view(text);
  if (const auto bare = four_digit_year(t)) return bare;
  if (t.size() < 5) return std::nullopt;
  const auto first = four_digit_year(t.substr(0, 4));
  if (!first) return std::nullopt;
  const std::string_view rest = t.substr(4);
  // "2025/26" and "2025-26": the last two digits of the year after.
  if (rest.size() == 3 && (rest[0] == '/' || rest[0] == '-') && all_digits(rest.substr(1))) {
    // The two digits must equal (first + 1) % 100: "2025/26" passes, "2025/27" fails, and
    // "2099/00" passes because 2100 % 100 is 0.
    return to_int(rest.substr(1)) == (*first + 1) % 100 ? first : std::nullopt;
  }
  // "2025 to 2026": the whole year after.
  if (rest.size() == 8 && iequal(rest.substr(0, 4), " to ") && all_digits(rest.substr(4))) {
    // " to " matches ignoring case, so "2025 TO 2026" is accepted too.
    return to_int(rest.substr(4)) == *first + 1 ? first : std::nullopt;
  }
  return std::nullopt;
}

int require_tax_year(std::string_view text) {
  if (const auto year = parse_tax_year(text)) return *year;
  throw Error("tax year must be written 2025/26, 2025-26 or 2025 to 2026, got " +
              hb::quoted(detail::trim(text)));
}

std::string tax_year_label(int year) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d", year, (year + 1) % 100);
  return text;
}

std::string tax_year_title(int year) {
  return tax_year_label(year) + " (6 April " + std::to_string(year) + " \u2013 5 April " +
         std::to_string(year + 1) + ")";
}

Period parse_period(std::string_view text, std::string_view today) {
  const std::string_view t = detail::trim_view(text);
  if (t.empty()) return Period{};
  if (auto p = preset(t, today)) return *p;
  // A range of two days, both kept.
  if (const auto dots = t.find(".."); dots != std::string_view::npos) {
    // Both ends are trimmed, so "2026-01-01 .. 2026-03-31" is accepted; a range is tried before
    // the year and month forms.
    const std::string_view from = detail::trim_view(t.substr(0, dots));
    const std::string_view to = detail::trim_view(t.substr(dots + 2));
    if (!dates::is_iso_date(from) || !dates::is_iso_date(to)) refuse(t);
    // ISO dates compare correctly as strings; equal ends are allowed and give a one-day range.
    if (from > to) throw Error("period starts after it ends: " + hb::quoted(t));
    Period p;
    p.kind = PeriodKind::range;
    p.start = std::string(from);
    p.end = std::string(to);
    p.label = std::string(from) + ".." + std::string(to);
    return p;
  }
  if (const auto year = four_digit_year(t)) return year_period(*year);
  // "2025-26" also has this shape, but month 26 fails the range test and the text falls through to
  // the tax-year form, which accepts it; "2026-13" fails both and is refused.
  if (t.size() == 7 && t[4] == '-' && all_digits(t.substr(5))) {
    const auto year = four_digit_year(t.substr(0, 4));
    const int month = to_int(t.substr(5));
    if (year && month >= 1 && month <= 12) return month_period(*year, month);
  }
  if (const auto tax_year = parse_tax_year(t)) return tax_year_period(*tax_year);
  refuse(t);
}

int tax_year_for(const Period& period, std::string_view today) {
  // A tax year period answers directly. Any other period uses the tax year of its last day, or of
  // today when it has no end, so year 2026, ending 2026-12-31, gives 2026.
  if (period.tax_year) return *period.tax_year;
  const auto last = period.end ? dates::parse_iso(*period.end) : std::nullopt;
  return tax_year_of_day(last ? *last : today_ymd(today));
}

}  // namespace hb::ledger
