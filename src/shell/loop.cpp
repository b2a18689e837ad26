#include "shell/loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "gui/view_place.h"
#include "gui/window.h"
#include "ledger/backup.h"
#include "ledger/paths.h"
#include "shell/popups.h"
#include "shell/services.h"
#include "shell/start_checks.h"
#include "shell/undo_note.h"
#include "shell/window.h"
#include "ui/theme.h"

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
  } catch (const ledger::LedgerDamaged&) {
    throw;  // the action must not go ahead
  } catch (const std::exception& e) {
    return std::string(e.what());  // the backups folder itself could not be made
  }
}

void set_status(gui::Window& window, const std::string& text, bool alarm = false) {
  if (!window.has("STATUS")) return;
  gui::Update change{.value = text};
  if (alarm) change.colours = gui::ColourPair{ui::PALETTE.money_out, ui::PALETTE.bg};
  window.update("STATUS", change);
}

std::string joined_note(const std::string& note, const std::string& more) {
  return note.empty() ? more : note + "  ·  " + more;
}

// Start-up's background work must end before anything is changed: it may
// still find the file damaged, and the day's snapshot comes before the day's
// first change. The window keeps painting meanwhile; the user's own input
// waits. The check's failure, when it failed.
std::optional<std::string> wait_for_start_checks(gui::Window& window) {
  StartChecks* checks = start_checks();
  if (!checks) return std::nullopt;
  checks->start_owed();
  if (checks->running()) {
    set_status(window, CHECKING_WAIT_NOTE);
    while (checks->running()) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    set_status(window, "");
  }
  checks->wait();
  return checks->failure();
}

}  // namespace

ledger::SnapshotKeeper* snapshot_keeper() { return installed_keeper(); }

ScopedSnapshotKeeper::ScopedSnapshotKeeper(ledger::SnapshotKeeper& keeper) : saved_(installed_keeper()) {
  installed_keeper() = &keeper;
}

ScopedSnapshotKeeper::~ScopedSnapshotKeeper() { installed_keeper() = saved_; }

bool is_routed_action(std::string_view event) { return among(ROUTED_ACTIONS, event); }
bool is_mutating_action(std::string_view event) {
  // A double-click or Return on a transactions table edits the row.
  return among(MUTATING_ACTIONS, event) || among(TABLE_EVENTS, event);
}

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
  std::optional<ChangeWatch> watch;
  if (is_mutating_action(event)) {
    if (const auto failure = wait_for_start_checks(window)) {
      set_status(window, CHECK_FAILED_NOTE, true);
      _alert(check_failed_message(*failure), true, "Ledger check");
      return std::nullopt;
    }
    try {
      snapshot_failure = take_pre_action_snapshot(db);
    } catch (const ledger::LedgerDamaged& e) {
      _alert(e.what(), true);
      return std::nullopt;
    }
    watch.emplace(db);
  }
  std::optional<Outcome> outcome;
  if (const auto screen = goto_screen(event)) {
    outcome = Outcome::nav(std::string(*screen));
  } else if (const Handler* handler = dispatch.find(event)) {
    ActionContext context{event, values, db, window, state};
    outcome = (*handler)(context);
  }
  // The undo point says what it was taken before, for Undo's question.
  if (watch && watch->changed() && !snapshot_failure) {
    ledger::describe_undo_point(paths::backups_dir(), watch->describe(event));
  }
  if (snapshot_failure) note_snapshot_failure(state, outcome, *snapshot_failure);
  return outcome;
}

Outcome run(ledger::Db& db, UiState& state, const Dispatch& dispatch) {
  const auto screenshot = state.text(KEY_SCREENSHOT);
  const bool selftest = state.flag(KEY_SELFTEST, false);
  gui::Window window = build_window(db, state, {.show = !screenshot});
  StartChecks* checks = start_checks();
  if (screenshot) {
    if (!window.save_png(*screenshot))
      throw std::runtime_error("could not save the screenshot to " + *screenshot);
    window.close();
    if (checks) checks->start_owed();
    return Outcome::quit();
  }
  // The window is up: what start-up owes the ledger runs now, in the background.
  if (checks) checks->start_owed();
  if (selftest) {
    window.close();
    return Outcome::quit();
  }
  KeptPlace& kept = kept_place();
  if (kept.screen == current_screen(state)) gui::restore_place(window, kept.place);
  kept = {};
  // Then the next change's undo point is made while the user reads the screen.
  const auto settled = [&db, checks, &window] {
    if (const auto failure = checks ? checks->failure() : std::nullopt) {
      set_status(window, CHECK_FAILED_NOTE, true);
    } else if (auto* keeper = snapshot_keeper()) {
      keeper->prepare(db);
    }
  };
  std::unique_ptr<QTimer> poll;
  if (checks && checks->running()) {
    const std::string note = window.text("STATUS");
    set_status(window, joined_note(note, CHECKING_NOTE));
    poll = std::make_unique<QTimer>();
    QObject::connect(poll.get(), &QTimer::timeout, [checks, &window, &poll, note, settled] {
      if (checks->running()) return;
      poll->stop();
      set_status(window, note);
      settled();
    });
    poll->start(100);
  } else {
    settled();
  }
  if (state.flag(KEY_STARTUP_UPDATE_CHECK, false)) {
    state.erase(KEY_STARTUP_UPDATE_CHECK);
    QCoreApplication::processEvents();  // painted before the server is asked
    services().startup_update_check(db, state);
  }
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
