/*
 * Converts between "YYYY-MM-DD" text, Ymd triples and a signed day count in which 1970-01-01 is
 * day 0. add_days goes through that day count, while add_months works on a month index and clamps
 * the day.
 */
#include "ledger/dates.h"

#include <algorithm>
#include <cstdio>

namespace hb::dates {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && is_leap(y)) return 29;
  return days[m - 1];
}

std::optional<Ymd> parse_iso(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  int v[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8};
  const int lens[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < lens[f]; ++i) {
      const char c = t[starts[f] + i];
      if (c < '0' || c > '9') return std::nullopt;
      v[f] = v[f] * 10 + (c - '0');
    }
  }
  // The month is range-checked before days_in_month uses it as an index; year 0000 is refused.
  if (v[0] < 1 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > days_in_month(v[0], v[1])) return std::nullopt;
  return Ymd{v[0], v[1], v[2]};
}

bool is_iso_date(std::string_view t) { return parse_iso(t).has_value(); }

std::string format_iso(const Ymd& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

// Days from civil, after Howard Hinnant's public-domain algorithm.
long long to_days(const Ymd& d) {
  // January and February count as the end of the previous year, so the leap day falls last and
  // month lengths repeat from March; e.g. 2024-02-29 gives y=2023, mp=11.
  const long long y = d.year - (d.month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long mp = (d.month + 9) % 12;
  const long long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of to_days: shifts to a count from 0000-03-01, then recovers the era, the year of
// the era and the March-based day of the year.
Ymd from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

Ymd add_days(const Ymd& d, long long n) { return from_days(to_days(d) + n); }

Ymd add_months(const Ymd& d, int months) {
  // Months are counted as one index; e.g. 2024-01-31 plus 1 gives 24289, which is 2024-02, with
  // the day clamped to 29.
  const int index = d.year * 12 + (d.month - 1) + months;
  const int year = index / 12;
  const int month = index % 12 + 1;
  const int day = std::min(d.day, days_in_month(year, month));
  return {year, month, day};
}

}  // namespace hb::dates
