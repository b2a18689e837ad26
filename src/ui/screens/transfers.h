#pragma once
// The Transfers screen: a form that moves money between two of the user's own
// accounts in one step, and the transfer legs among the newest transactions.
// Read-only: "Make transfer" raises "ACT:DO_TRANSFER" for the shell.
#include "gui/element.h"
#include "ledger/db.h"

namespace hb::ui {

inline constexpr const char* TRANSFERS_TABLE = "-TRANSFERS-TABLE-";

[[nodiscard]] gui::Layout transfers_pane(ledger::Db& db);

}  // namespace hb::ui
