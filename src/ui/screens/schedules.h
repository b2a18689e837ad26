#pragma once
// The Recurring screen: every schedule (paused ones too), processing what is
// due or one chosen schedule early, pausing and resuming, and a form to add a
// standing order, direct debit, salary or recurring transfer. The pane only
// reads; the shell's handlers call the submit operations below.
//
// The amount is typed without a sign and the Money in box says which way it
// goes (out unless ticked), as in the transaction dialog; the schedule holds
// it signed, and the engine posts it to a liability in its debt frame.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ledger/schedules.h"

namespace hb::ui {

inline constexpr const char* SCH_TABLE = "-SCH-TABLE-";
inline constexpr const char* SCH_NOTE = "-SCH-NOTE-";
inline constexpr const char* SCH_FREQ = "-SCH-FREQ-";
inline constexpr const char* SCH_FROM = "-SCH-FROM-";
inline constexpr const char* SCH_TO = "-SCH-TO-";
inline constexpr const char* SCH_AMOUNT = "-SCH-AMOUNT-";
inline constexpr const char* SCH_NEXT = "-SCH-NEXT-";
inline constexpr const char* SCH_PAYEE = "-SCH-PAYEE-";
inline constexpr const char* SCH_CATEGORY = "-SCH-CATEGORY-";
inline constexpr const char* SCH_MEMO = "-SCH-MEMO-";
inline constexpr const char* SCH_IN = "-SCH-IN-";

// With `editing`, the form holds that schedule and saves it instead of adding.
[[nodiscard]] gui::Layout schedules_pane(ledger::Db& db,
                                         const std::optional<std::string>& note = std::nullopt,
                                         std::optional<std::int64_t> editing = std::nullopt);

// Schedule ids in the table's row order, paused ones included.
[[nodiscard]] std::vector<std::int64_t> schedule_ids(ledger::Db& db);

// A submit's answer: ok with the note to show, or the refusal.
struct ScheduleAnswer {
  bool ok = false;
  std::string message{};
  bool operator==(const ScheduleAnswer&) const = default;
};

// Adds a schedule from the form. Checks everything before writing anything:
// a refusal leaves the ledger as it was (no payee made either).
[[nodiscard]] ScheduleAnswer submit_schedule_form(const gui::Values& values, ledger::Db& db);

// Saves the form over an existing schedule, with the same checks as adding.
// Its day of the month is kept unless the next due date is changed.
[[nodiscard]] ScheduleAnswer submit_schedule_save(const gui::Values& values, ledger::Db& db,
                                                  std::int64_t schedule_id);

// The first selected schedule's id, or the refusal to show.
struct ScheduleChoice {
  std::optional<std::int64_t> id{};
  std::string refusal{};
};
[[nodiscard]] ScheduleChoice selected_schedule_id(const gui::Values& values, ledger::Db& db);

// Deletes the first selected schedule after a Yes/No question; nothing when
// the user does not answer Yes. Rows it posted stay.
[[nodiscard]] std::optional<ScheduleAnswer> submit_schedule_delete(const gui::Values& values, ledger::Db& db);

// What a run would post, one line per schedule: "3 rows for Netflix: 15 Oct,
// 15 Nov, 15 Dec".
[[nodiscard]] std::vector<std::string> _run_preview(ledger::Db& db, const std::vector<ledger::DueRun>& plan,
                                                    const std::string& run_date);

// Pauses (enabled off) or resumes (on) the first selected schedule.
[[nodiscard]] ScheduleAnswer submit_schedule_toggle(const gui::Values& values, ledger::Db& db, bool enabled);

// Shows the rows a run will post and asks before posting what is due today
// or, with a row selected, that one schedule; nothing when the user does not
// answer Yes.
[[nodiscard]] std::optional<ScheduleAnswer> submit_schedule_run(const gui::Values& values, ledger::Db& db);

}  // namespace hb::ui
