#pragma once
// The Recurring screen's handlers: add a schedule, process what is due (or
// one chosen schedule), pause and resume, edit and delete.
#include "gui/element.h"
#include "ledger/db.h"
#include "shell/dispatch.h"
#include "shell/state.h"

namespace hb::shell {

// The note of the last schedule action, errors included.
inline constexpr const char* KEY_SCHEDULE_NOTE = "schedule_note";
// The id of the schedule the form is editing, while one is.
inline constexpr const char* KEY_SCHEDULE_EDIT = "schedule_edit";

void register_schedules_handlers(Dispatch& dispatch);

// The Recurring pane for the state the screen keeps.
[[nodiscard]] gui::Layout schedules_screen_pane(ledger::Db& db, const UiState& state);

}  // namespace hb::shell
