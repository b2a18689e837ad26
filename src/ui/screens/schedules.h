#pragma once
// The Recurring screen: every schedule (paused ones too), processing what is
// due or one chosen schedule early, pausing and resuming, and a form to add a
// standing order, direct debit, salary or recurring transfer. The pane only
// reads; the shell's handlers call the submit operations below.
//
// Amounts are typed as the user sees them: negative for money out, positive
// for money in, on any account. The schedule engine posts them to a liability
// in its debt frame, exactly as a row typed into the transaction dialog.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"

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

[[nodiscard]] gui::Layout schedules_pane(ledger::Db& db,
                                         const std::optional<std::string>& note = std::nullopt);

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

// Pauses (enabled off) or resumes (on) the first selected schedule.
[[nodiscard]] ScheduleAnswer submit_schedule_toggle(const gui::Values& values, ledger::Db& db, bool enabled);

// Posts what is due today, or, with a row selected, that one schedule after
// a Yes/No question; nothing when the user does not answer Yes.
[[nodiscard]] std::optional<ScheduleAnswer> submit_schedule_run(const gui::Values& values, ledger::Db& db);

}  // namespace hb::ui
