// The Settings screen's household buttons: add, edit and remove a person.
#include "ledger/household.h"

#include "ledger/error.h"
#include "shell/dispatch.h"
#include "shell/handlers/settings.h"
#include "shell/popups.h"
#include "shell/selection.h"
#include "ui/screens/settings_tax.h"

namespace hb::shell {
namespace {

// Every household handler returns here, even after an alert or a cancel, so the Settings screen is
// rebuilt.
Outcome back() { return Outcome::nav("SETTINGS"); }

// The id comes from the table's selected row, lined up with people_ids; the alert is shown here so
// callers just return.
std::optional<std::int64_t> selected_person(ActionContext& c) {
  const auto id = _row_id(c.values, ui::PEOPLE_TABLE, ui::people_ids(c.db));
  if (!id) _alert("Pick a person in the Household table first.");
  return id;
}

}  // namespace

void register_household_handlers(Dispatch& dispatch) {
  dispatch.add("ACT:ADD_PERSON", [](ActionContext& c) -> std::optional<Outcome> {
    // A cancelled dialog gives no note, and the note line is left as it was.
    if (const auto note = ui::person_dialog(c.db)) c.state.set(KEY_BACKUP_NOTE, *note);
    return back();
  });
  dispatch.add("ACT:EDIT_PERSON", [](ActionContext& c) -> std::optional<Outcome> {
    const auto id = selected_person(c);
    if (!id) return back();
    if (const auto note = ui::person_dialog(c.db, *id)) c.state.set(KEY_BACKUP_NOTE, *note);
    return back();
  });
  dispatch.add("ACT:DEL_PERSON", [](ActionContext& c) -> std::optional<Outcome> {
    const auto id = selected_person(c);
    if (!id) return back();
    const auto person = ledger::get_person(c.db, *id);
    // A person who has vanished since the table was built ends the action quietly, like a cancel.
    if (!person || !_confirm("Remove " + person->name + " from the household?", "Remove person"))
      return back();
    try {
      ledger::delete_person(c.db, *id);
    } catch (const ledger::Error& refusal) {
      _alert(refusal.what(), true);
      return back();
    }
    c.state.set(KEY_BACKUP_NOTE, "Removed " + person->name + " from the household.");
    return back();
  });
}

}  // namespace hb::shell
