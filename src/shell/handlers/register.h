#pragma once
// The handlers of the Register, Transactions and Transfers screens: the
// register's picker and ticks, adding, editing and voiding rows, reconciling,
// and making a transfer from the Transfers screen's form.
#include <optional>
#include <string>

#include "gui/element.h"
#include "ledger/db.h"
#include "shell/dispatch.h"
#include "shell/outcome.h"
#include "shell/state.h"

namespace hb::gui {
class Window;
}

namespace hb::shell {

// State keys of the Register's view.
inline constexpr const char* KEY_REGISTER_ACCOUNT = "register_account";
inline constexpr const char* KEY_REGISTER_HIDE_VOIDED = "register_hide_voided";
inline constexpr const char* KEY_REGISTER_UNRECONCILED_ONLY = "register_unreconciled_only";

void register_register_handlers(Dispatch& dispatch);

// The Transfers screen's "Make transfer": the status text of the pair
// written, or nothing after an error pop-up saying why not.
[[nodiscard]] std::optional<std::string> do_transfer(ledger::Db& db, const gui::Values& values);

// Opens the edit dialog on the first selected row of whichever transaction
// table the window shows.
[[nodiscard]] std::optional<Outcome> _edit_selected(const gui::Values& values, ledger::Db& db,
                                                    UiState& state);

// Voids every selected row after a confirmation, each transfer leg with its partner.
[[nodiscard]] std::optional<Outcome> _void_selected(const gui::Values& values, ledger::Db& db,
                                                    gui::Window& window, UiState& state);

}  // namespace hb::shell
