#pragma once
// The program's one clock. Nothing else reads the system time, so tests can
// pin "today" and the snapshot time stamps.
#include <chrono>
#include <optional>
#include <string>

namespace hb::clock {

using TimePoint = std::chrono::system_clock::time_point;

[[nodiscard]] TimePoint now();
// Local calendar day, "YYYY-MM-DD".
[[nodiscard]] std::string today();

void pin(TimePoint when);
// Pins the clock to noon local time of a "YYYY-MM-DD" day.
void pin_date(const std::string& ymd);
void unpin();

// Pins the clock for the lifetime of the object (tests).
class Pinned {
 public:
  explicit Pinned(const std::string& ymd) { pin_date(ymd); }
  explicit Pinned(TimePoint when) { pin(when); }
  ~Pinned() { unpin(); }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
};

}  // namespace hb::clock
