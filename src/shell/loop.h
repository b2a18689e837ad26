#pragma once
// The window loop: one window at a time, one event at a time. run() builds the
// window for the current screen, answers the window chrome, turns navigation
// into an outcome and hands everything else to handle_action, which takes the
// pre-action snapshot before any changing action and calls its handler.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "gui/element.h"
#include "ledger/backup.h"
#include "ledger/db.h"
#include "shell/dispatch.h"
#include "shell/outcome.h"
#include "shell/state.h"

namespace hb::gui {
class Window;
}

namespace hb::shell {

// Set at start-up: run() makes the start-up update check once the first window
// is on screen, so a slow update server never delays it.
inline constexpr const char* KEY_STARTUP_UPDATE_CHECK = "startup_update_check";

// Answered by run() itself.
inline constexpr std::array<std::string_view, 3> CHROME_KEYS = {"HELP", "QUIT", "UPDATE"};

// Every action event the dispatcher answers (ACT:IMPORT too, through GOTO_ACTION).
inline constexpr std::array<std::string_view, 56> ROUTED_ACTIONS = {
    "ACT:ADD_ACCOUNT",
    "ACT:ADD_BUDGET",
    "ACT:ADD_CAT",
    "ACT:ADD_PAYEE",
    "ACT:ADD_PERSON",
    "ACT:ADD_SCHEDULE",
    "ACT:ADD_TX",
    "ACT:ARCHIVE_ACCOUNT",
    "ACT:BACKUP_NOW",
    "ACT:BACKUP_TO",
    "ACT:CHECK_UPDATES",
    "ACT:DELETE_PAYEE",
    "ACT:DEL_BUDGET",
    "ACT:DEL_PERSON",
    "ACT:DO_IMPORT",
    "ACT:DO_RESTORE",
    "ACT:DO_TRANSFER",
    "ACT:EDIT_ACCOUNT",
    "ACT:EDIT_CAT",
    "ACT:EDIT_PAYEE",
    "ACT:EDIT_PERSON",
    "ACT:EDIT_TX",
    "ACT:IHT_BROWSE",
    "ACT:IMP_BROWSE",
    "ACT:IMP_EXAMPLE",
    "ACT:IMP_FLIP",
    "ACT:IMP_HISTORY",
    "ACT:IMP_PREVIEW",
    "ACT:IMP_ROLLBACK",
    "ACT:INSTALL",
    "ACT:MERGE_CAT",
    "ACT:OPENING",
    "ACT:PAY_FILTER",
    "ACT:RECONCILE",
    "ACT:REPORT",
    "ACT:REP_CSV",
    "ACT:REP_PDF",
    "ACT:REP_PRINT",
    "ACT:REP_SEARCH",
    "ACT:REP_SOURCE",
    "ACT:SCH_CANCEL",
    "ACT:SCH_DELETE",
    "ACT:SCH_DUE",
    "ACT:SCH_EDIT",
    "ACT:SCH_PAUSE",
    "ACT:SCH_RESUME",
    "ACT:SCH_SAVE",
    "ACT:SETTINGS_ADD_CAT",
    "ACT:SETTINGS_ADD_GROUP",
    "ACT:SETTINGS_CHANNEL",
    "ACT:SETTINGS_DEL_CAT",
    "ACT:SETTINGS_DEL_GROUP",
    "ACT:SETTINGS_SAVE",
    "ACT:TRANSFER",
    "ACT:UNDO",
    "ACT:VOID_TX",
};

// The actions that change the ledger, and so get a "pre-action" snapshot
// first (so do TABLE_EVENTS: they edit the row).
inline constexpr std::array<std::string_view, 34> MUTATING_ACTIONS = {
    "ACT:ADD_ACCOUNT",
    "ACT:ADD_BUDGET",
    "ACT:ADD_CAT",
    "ACT:ADD_PAYEE",
    "ACT:ADD_PERSON",
    "ACT:ADD_SCHEDULE",
    "ACT:ADD_TX",
    "ACT:ARCHIVE_ACCOUNT",
    "ACT:DELETE_PAYEE",
    "ACT:DEL_BUDGET",
    "ACT:DEL_PERSON",
    "ACT:DO_IMPORT",
    "ACT:DO_TRANSFER",
    "ACT:EDIT_ACCOUNT",
    "ACT:EDIT_CAT",
    "ACT:EDIT_PAYEE",
    "ACT:EDIT_PERSON",
    "ACT:EDIT_TX",
    "ACT:IMP_HISTORY",
    "ACT:IMP_ROLLBACK",
    "ACT:MERGE_CAT",
    "ACT:OPENING",
    "ACT:RECONCILE",
    "ACT:SCH_DELETE",
    "ACT:SCH_DUE",
    "ACT:SCH_PAUSE",
    "ACT:SCH_RESUME",
    "ACT:SCH_SAVE",
    "ACT:SETTINGS_ADD_CAT",
    "ACT:SETTINGS_ADD_GROUP",
    "ACT:SETTINGS_DEL_CAT",
    "ACT:SETTINGS_DEL_GROUP",
    "ACT:SETTINGS_SAVE",
    "ACT:VOID_TX",
};


// Inputs that raise an event when their value changes.
inline constexpr std::array<std::string_view, 4> CHANGE_EVENTS = {"-ACCT-FILTER-", "-REG-ACCOUNT-",
                                                                  "-REG-HIDE-VOIDED-", "-REG-UNRECONCILED-"};

// Tables whose double-click or Return raises their key.
inline constexpr std::array<std::string_view, 2> TABLE_EVENTS = {"-REG-TABLE-", "-TX-TABLE-"};

// Actions that only navigate: event -> screen id.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> GOTO_ACTION = {{
    {"ACT:TRANSFER", "TRANSFERS"},
    {"ACT:IMPORT", "IMPORT"},
}};

[[nodiscard]] bool is_routed_action(std::string_view event);
[[nodiscard]] bool is_mutating_action(std::string_view event);
[[nodiscard]] std::optional<std::string_view> goto_screen(std::string_view event);

// The keeper of the undo point for this run, while one is installed (the
// program installs one; tests may): changing actions take their undo point
// from it, and every window built lets it ready the next one in the
// background. Without one, each change checks or copies the ledger itself.
[[nodiscard]] ledger::SnapshotKeeper* snapshot_keeper();
class ScopedSnapshotKeeper {
 public:
  explicit ScopedSnapshotKeeper(ledger::SnapshotKeeper& keeper);
  ~ScopedSnapshotKeeper();
  ScopedSnapshotKeeper(const ScopedSnapshotKeeper&) = delete;
  ScopedSnapshotKeeper& operator=(const ScopedSnapshotKeeper&) = delete;

 private:
  ledger::SnapshotKeeper* saved_;
};

// Builds the window for the state's screen and reads it until an event yields
// an outcome; the window is closed on every way out. In self-test (or when a
// screenshot is asked for) the first window is closed at once.
[[nodiscard]] Outcome run(ledger::Db& db, UiState& state, const Dispatch& dispatch = default_dispatch());

// Takes the undo point for a changing action, then answers the event
// through the dispatch table. Nothing when the event has no handler.
std::optional<Outcome> handle_action(const std::string& event, const gui::Values& values, ledger::Db& db,
                                     gui::Window& window, UiState& state,
                                     const Dispatch& dispatch = default_dispatch());

}  // namespace hb::shell
