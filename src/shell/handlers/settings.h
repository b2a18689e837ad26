#pragma once
// The handlers of the Settings screen: back up now, undo the last change,
// restore a chosen snapshot, and the inline editor's save and its add and
// delete buttons for categories and account groups. Undo and restore never
// touch the ledger themselves: they hand the snapshot to the window loop,
// which closes the ledger, restores the file and reopens it.
#include <functional>
#include <optional>
#include <string>

#include "gui/element.h"
#include "ledger/db.h"
#include "shell/dispatch.h"
#include "shell/state.h"

namespace hb::shell {

inline constexpr const char* KEY_BACKUP_NOTE = "backup_note";
inline constexpr const char* KEY_CHANNEL_NOTE = "channel_note";

void register_settings_handlers(Dispatch& dispatch);

// The Settings pane with what it takes from the state record: the backups
// folder, `backup_note`, `channel_note` and this computer's update channel.
[[nodiscard]] gui::Layout settings_screen_pane(ledger::Db& db, const UiState& state);

// This computer's update channel as the Settings screen shows it: the one
// kept in the configuration store.
[[nodiscard]] std::string shown_update_channel();

// The dialog "Add category" opens: its status text, or nothing when the user
// cancelled. Replaceable, for tests and for the category dialog's owner.
using CategoryDialog = std::function<std::optional<std::string>(ledger::Db&)>;
[[nodiscard]] CategoryDialog& settings_category_dialog();

}  // namespace hb::shell
