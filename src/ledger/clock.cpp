/*
 * Serves the current time from a process-wide override while one is pinned, otherwise from the
 * system clock; today() formats now() as a local date, so pinning also fixes "today".
 */
#include "ledger/clock.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace hb::clock {
namespace {
std::optional<TimePoint> pinned;
}

TimePoint now() { return pinned ? *pinned : std::chrono::system_clock::now(); }

std::string today() {
  const std::time_t t = std::chrono::system_clock::to_time_t(now());
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

void pin(TimePoint when) { pinned = when; }

void pin_date(const std::string& ymd) {
  std::tm local{};
  if (std::sscanf(ymd.c_str(), "%d-%d-%d", &local.tm_year, &local.tm_mon, &local.tm_mday) != 3)
    throw std::invalid_argument("pin_date needs YYYY-MM-DD: " + ymd);
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  // Noon, with daylight saving left for mktime to work out, keeps the instant well inside that
  // local day even when an hour shifts.
  local.tm_hour = 12;
  local.tm_isdst = -1;
  pin(std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

void unpin() { pinned.reset(); }

}  // namespace hb::clock
