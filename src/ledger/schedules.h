#pragma once
// Recurring schedules: templates for standing orders, direct debits, salary
// and regular transfers. Creating one writes nothing to the ledger; rows are
// posted only when due schedules are processed, each run all or nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

// In the order the Recurring screen offers them.
inline constexpr std::array<std::string_view, 4> FREQUENCIES = {"weekly", "monthly", "quarterly", "yearly"};

// One row of `schedules`.
struct Schedule {
  std::int64_t id = 0;
  std::string frequency{};
  std::string next_date{};                 // "YYYY-MM-DD"
  std::optional<std::string> last_date{};  // absent until the first posting
  std::int64_t from_account_id = 0;
  std::optional<std::int64_t> to_account_id{};  // set for a transfer schedule
  // Ordinary: as typed on the Recurring screen, negative for money out and
  // positive for money in, whatever the account. Transfer: the positive
  // magnitude that moves.
  Pence amount_pence = 0;
  std::optional<std::int64_t> payee_id{};
  std::optional<std::int64_t> category_id{};
  std::optional<std::string> memo{};
  bool enabled = true;
  bool active = true;
  // The day of the month a monthly, quarterly or yearly schedule falls on,
  // kept when a short month clamps one due date (31 Jan, 28 Feb, 31 Mar).
  // Absent on rows written before it was kept: the next due date's day.
  std::optional<int> day_of_month{};

  [[nodiscard]] bool is_transfer() const { return to_account_id.has_value(); }
};

struct NewSchedule {
  std::optional<std::int64_t> to_account_id{};
  std::optional<std::string> next_date{};  // absent: first due today
  std::optional<std::int64_t> payee_id{};
  std::optional<std::int64_t> category_id{};
  std::optional<std::string> memo{};
};

// Fields left absent are not touched. For the columns that may be empty the
// inner optional is the new value, so `.memo = std::optional<std::string>{}`
// clears the memo.
struct ScheduleUpdate {
  std::optional<std::optional<std::string>> memo{};
  std::optional<bool> active{};
  std::optional<bool> enabled{};
  std::optional<std::optional<std::int64_t>> payee_id{};
  std::optional<std::string> frequency{};
  std::optional<std::string> next_date{};
  std::optional<std::optional<std::int64_t>> category_id{};
  std::optional<Pence> amount_pence{};
  std::optional<std::optional<std::int64_t>> to_account_id{};
  std::optional<std::int64_t> from_account_id{};
};

struct ProcessOptions {
  std::optional<std::string> date{};  // the run date; absent: today
  // Run this schedule alone, whether or not it is enabled, active or due.
  std::optional<std::int64_t> schedule_id{};
};

// Returns the new schedule's id. Refuses with the user-facing message (first
// failure wins); nothing is written to `transactions`.
[[nodiscard]] std::int64_t create_schedule(Db& db, std::string_view frequency,
                                           std::optional<std::int64_t> from_account_id, Pence amount_pence,
                                           const NewSchedule& options = {});

[[nodiscard]] std::optional<Schedule> get_schedule(Db& db, std::int64_t schedule_id);

// Ordered by next_date, then id. Without include_inactive only the enabled,
// active ones.
[[nodiscard]] std::vector<Schedule> list_schedules(Db& db, bool include_inactive = false);

// Pauses (false) or resumes (true). Resuming a paused schedule whose due
// date has passed keeps only its latest missed occurrence due: what fell due
// while it was paused is posted once at most, not once per missed step.
void set_enabled(Db& db, std::int64_t schedule_id, bool enabled);

// Returns the number of schedules changed (0 with no fields or no such id).
// A new next_date also becomes the day of the month the schedule keeps.
int update_schedule(Db& db, std::int64_t schedule_id, const ScheduleUpdate& fields);

// Deletes a schedule. Rows it has already posted stay in the ledger. Returns
// false when there is no such schedule.
bool delete_schedule(Db& db, std::int64_t schedule_id);

// Enabled, active schedules due on or before the date (default today),
// ordered by next_date, then id.
[[nodiscard]] std::vector<Schedule> due_schedules(Db& db,
                                                  const std::optional<std::string>& on = std::nullopt);

// What a run would post: each schedule with the dates of its rows.
struct DueRun {
  Schedule schedule{};
  std::vector<std::string> dates{};  // "YYYY-MM-DD", oldest first
};

// The rows process_due would write with the same options, writing nothing.
// A schedule posts every occurrence due on or before the run date, each on its
// own due date. One run by id that is not yet due posts one row, dated the
// run date (paid early).
[[nodiscard]] std::vector<DueRun> plan_due(Db& db, const ProcessOptions& options = {});

// Posts every due schedule (or the one asked for) as plan_due describes and
// moves each on from its last due date, keeping its day of the month, in one
// transaction: every schedule is posted and moved on, or nothing is. Running
// twice posts nothing the second time. Returns the ids of the rows created,
// in creation order (a transfer's source leg before its mirror).
std::vector<std::int64_t> process_due(Db& db, const ProcessOptions& options = {});

// The local calendar date, "YYYY-MM-DD"; every "today" of schedules.
[[nodiscard]] std::string today();

namespace detail {
// One step of the frequency from the date. Monthly, quarterly and yearly
// steps land on day_of_month (0: the date's own day), clamped to the target
// month's length. Throws Error "unknown frequency: '...'".
[[nodiscard]] std::string _advance_date(std::string_view date, std::string_view frequency,
                                        int day_of_month = 0);
}  // namespace detail

}  // namespace hb::ledger
