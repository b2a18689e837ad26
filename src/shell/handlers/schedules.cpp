#include "shell/handlers/schedules.h"

#include <exception>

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

std::optional<std::int64_t> editing(const UiState& state) {
  const auto text = state.text(KEY_SCHEDULE_EDIT);
  if (!text || text->empty()) return std::nullopt;
  try {
    return std::stoll(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

gui::Layout schedules_screen_pane(ledger::Db& db, const UiState& state) {
  return ui::schedules_pane(db, state.text(KEY_SCHEDULE_NOTE), editing(state));
}

namespace {

// Loads the selected schedule into the form; nothing is written.
std::optional<Outcome> start_edit(ActionContext& c) {
  const ui::ScheduleChoice choice = ui::selected_schedule_id(c.values, c.db);
  if (!choice.id) return show(c.state, {false, choice.refusal});
  c.state.set(KEY_SCHEDULE_EDIT, std::to_string(*choice.id));
  c.state.set(KEY_SCHEDULE_NOTE, "Editing schedule #" + std::to_string(*choice.id) +
                                     ": change the form and press Save schedule.");
  return Outcome::nav("SCHEDULES");
}

std::optional<Outcome> save_edit(ActionContext& c) {
  const auto id = editing(c.state);
  if (!id) return show(c.state, {false, "Choose a schedule and press Edit selected first."});
  const ui::ScheduleAnswer answer = ui::submit_schedule_save(c.values, c.db, *id);
  // A refused form stays open with the schedule, so nothing typed is lost to a rebuild of another form.
  if (answer.ok) c.state.erase(KEY_SCHEDULE_EDIT);
  return show(c.state, answer);
}

}  // namespace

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
  dispatch.add("ACT:SCH_EDIT", start_edit);
  dispatch.add("ACT:SCH_SAVE", save_edit);
  dispatch.add("ACT:SCH_CANCEL", [](ActionContext& c) -> std::optional<Outcome> {
    c.state.erase(KEY_SCHEDULE_EDIT);
    c.state.erase(KEY_SCHEDULE_NOTE);
    return Outcome::nav("SCHEDULES");
  });
  dispatch.add("ACT:SCH_DELETE", [](ActionContext& c) -> std::optional<Outcome> {
    const auto answer = ui::submit_schedule_delete(c.values, c.db);
    if (!answer) return std::nullopt;  // the user kept it
    if (answer->ok) c.state.erase(KEY_SCHEDULE_EDIT);
    return show(c.state, *answer);
  });
}

}  // namespace hb::shell
