#include "shell/handlers/schedules.h"

#include "shell/popups.h"
#include "ui/screens/schedules.h"

namespace hb::shell {
namespace {

// Every answer becomes the screen's note; a refusal is also shown in a pop-up.
std::optional<Outcome> show(UiState& state, const ui::ScheduleAnswer& answer) {
  state.set(KEY_SCHEDULE_NOTE, answer.message);
  if (!answer.ok) _alert(answer.message, true);
  return Outcome::nav("SCHEDULES");
}

}  // namespace

gui::Layout schedules_screen_pane(ledger::Db& db, const UiState& state) {
  return ui::schedules_pane(db, state.text(KEY_SCHEDULE_NOTE));
}

void register_schedules_handlers(Dispatch& dispatch) {
  dispatch.add("ACT:ADD_SCHEDULE",
               [](ActionContext& c) { return show(c.state, ui::submit_schedule_form(c.values, c.db)); });
  dispatch.add("ACT:SCH_DUE", [](ActionContext& c) -> std::optional<Outcome> {
    const auto answer = ui::submit_schedule_run(c.values, c.db);
    if (!answer) return std::nullopt;  // the user declined to run a schedule early
    return show(c.state, *answer);
  });
  dispatch.add("ACT:SCH_PAUSE", [](ActionContext& c) {
    return show(c.state, ui::submit_schedule_toggle(c.values, c.db, false));
  });
  dispatch.add("ACT:SCH_RESUME", [](ActionContext& c) {
    return show(c.state, ui::submit_schedule_toggle(c.values, c.db, true));
  });
}

}  // namespace hb::shell
