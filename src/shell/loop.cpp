#include "shell/loop.h"

#include <algorithm>

#include "gui/view_place.h"
#include "gui/window.h"
#include "ledger/backup.h"
#include "ledger/paths.h"
#include "shell/services.h"
#include "shell/window.h"

namespace hb::shell {
namespace {

template <std::size_t N>
bool among(const std::array<std::string_view, N>& set, std::string_view event) {
  return std::find(set.begin(), set.end(), event) != set.end();
}

// Where the user was on the window an action closed, for the window built
// after it: a rebuilt screen keeps its selection and scroll position.
struct KeptPlace {
  std::string screen;
  gui::ViewPlace place;
};

KeptPlace& kept_place() {
  static KeptPlace kept;
  return kept;
}

ledger::SnapshotKeeper*& installed_keeper() {
  static ledger::SnapshotKeeper* keeper = nullptr;
  return keeper;
}

// An undo point identical to the ledger as it is now. A failure must not stop
// the action; its reason is handed back so that the user is told.
std::optional<std::string> take_pre_action_snapshot(ledger::Db& db) {
  try {
    if (auto* keeper = snapshot_keeper()) return keeper->pre_action(db);
    return ledger::try_pre_action_snapshot(db, paths::backups_dir());
  } catch (const std::exception& e) {
    return std::string(e.what());  // the backups folder itself could not be made
  }
}

}  // namespace

ledger::SnapshotKeeper* snapshot_keeper() { return installed_keeper(); }

ScopedSnapshotKeeper::ScopedSnapshotKeeper(ledger::SnapshotKeeper& keeper) : saved_(installed_keeper()) {
  installed_keeper() = &keeper;
}

ScopedSnapshotKeeper::~ScopedSnapshotKeeper() { installed_keeper() = saved_; }

bool is_routed_action(std::string_view event) { return among(ROUTED_ACTIONS, event); }
bool is_mutating_action(std::string_view event) { return among(MUTATING_ACTIONS, event); }

std::optional<std::string_view> goto_screen(std::string_view event) {
  for (const auto& [action, screen] : GOTO_ACTION) {
    if (action == event) return screen;
  }
  return std::nullopt;
}

std::optional<Outcome> handle_action(const std::string& event, const gui::Values& values, ledger::Db& db,
                                     gui::Window& window, UiState& state, const Dispatch& dispatch) {
  // Before anything is validated or any dialog opens, so a cancelled action
  // still leaves its undo point.
  std::optional<std::string> snapshot_failure;
  if (is_mutating_action(event)) snapshot_failure = take_pre_action_snapshot(db);
  std::optional<Outcome> outcome;
  if (const auto screen = goto_screen(event)) {
    outcome = Outcome::nav(std::string(*screen));
  } else if (const Handler* handler = dispatch.find(event)) {
    ActionContext context{event, values, db, window, state};
    outcome = (*handler)(context);
  }
  if (snapshot_failure) note_snapshot_failure(state, outcome, *snapshot_failure);
  return outcome;
}

Outcome run(ledger::Db& db, UiState& state, const Dispatch& dispatch) {
  const auto screenshot = state.text(KEY_SCREENSHOT);
  const bool selftest = state.flag(KEY_SELFTEST, false);
  gui::Window window = build_window(db, state, {.show = !screenshot});
  if (screenshot) {
    if (!window.save_png(*screenshot))
      throw std::runtime_error("could not save the screenshot to " + *screenshot);
    window.close();
    return Outcome::quit();
  }
  if (selftest) {
    window.close();
    return Outcome::quit();
  }
  KeptPlace& kept = kept_place();
  if (kept.screen == current_screen(state)) gui::restore_place(window, kept.place);
  kept = {};
  // The window is up: the next change's undo point is made while the user reads it.
  if (auto* keeper = snapshot_keeper()) keeper->prepare(db);
  while (true) {
    const gui::Event event = window.read();
    if (event.closed() || event.key == "QUIT") return Outcome::quit();
    if (event.key == "HELP") {
      services().show_help(current_screen(state));
      continue;
    }
    if (event.key == "UPDATE") {
      services().manual_update_check(db, state);
      continue;
    }
    if (event.key.starts_with("GO:") || event.key.starts_with("NAV:")) {
      return Outcome::nav(event.key.substr(event.key.find(':') + 1));
    }
    // Taken before the action: its rows' first cells are read as the user saw them.
    KeptPlace before{current_screen(state), gui::capture_place(window)};
    if (auto outcome = handle_action(event.key, event.values, db, window, state, dispatch)) {
      kept = std::move(before);
      return *outcome;
    }
  }
}

}  // namespace hb::shell
