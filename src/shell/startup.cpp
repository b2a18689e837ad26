#include "shell/startup.h"

#include <sqlite3.h>

#include <QApplication>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "gui/toolkit.h"
#include "ledger/backup.h"
#include "ledger/error.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "ledger/quote.h"
#include "ledger/version.h"
#include "shell/loop.h"
#include "shell/popups.h"
#include "shell/screens.h"
#include "shell/services.h"
#include "shell/start_checks.h"
#include "shell/state.h"
#include "shell/trace.h"
#include "ui/theme.h"

namespace hb::shell {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view SCREEN_ARG = "--screen=";
constexpr std::string_view SCREENSHOT_ARG = "--screenshot=";

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool has_arg(const std::vector<std::string>& args, std::string_view arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

// "--screenshot=FILE": the last one given; an empty file name is a mistake.
std::optional<std::string> screenshot_arg(const std::vector<std::string>& args) {
  std::optional<std::string> path;
  for (const auto& arg : args) {
    if (arg.starts_with(SCREENSHOT_ARG)) path = arg.substr(SCREENSHOT_ARG.size());
  }
  return path;
}

// Snapshots around the run are a safety net; a failure never stops start-up or shutdown.
void snapshot_and_prune(ledger::Db& db, bool force) {
  fs::path folder;
  try {
    folder = paths::backups_dir();
    // A forced snapshot with the keeper's standby of the ledger as it is names
    // that standby instead of copying again.
    auto* keeper = snapshot_keeper();
    if (force && keeper) {
      (void)keeper->take(db, "auto");
    } else {
      (void)ledger::auto_backup(db, folder, force);
    }
  } catch (...) {
  }
  try {
    if (!folder.empty()) ledger::prune(folder, ledger::BACKUP_KEEP);
  } catch (...) {
  }
}

// What tells whether the ledger changed while the program ran: SQLite's
// count of commits by other connections and this connection's own changes.
struct ChangeMark {
  std::int64_t data_version = 0;
  std::int64_t own_changes = 0;
  bool operator==(const ChangeMark&) const = default;
};

std::optional<ChangeMark> change_mark(ledger::Db& db) noexcept {
  try {
    return ChangeMark{db.execAndGet("PRAGMA data_version").getInt64(),
                      sqlite3_total_changes64(db.getHandle())};
  } catch (...) {
    return std::nullopt;
  }
}

// The mark taken once the ledger was opened; none after a restore, when the
// file is another one.
std::optional<ChangeMark>& start_mark() {
  static std::optional<ChangeMark> mark;
  return mark;
}

void report_failure(const std::string& kind, const std::string& message, const std::string& trace) {
  std::cerr << "\nHearthbook stopped with an error:\n\n" << kind << ": " << message << "\n";
  if (!trace.empty()) std::cerr << "Call trace (innermost first):\n" << trace;
  std::cerr.flush();
}

int start(int argc, char** argv, const std::vector<std::string>& args) {
  // The update hand-off runs alone: no toolkit, no theme, no ledger.
  if (has_arg(args, "/install")) return services().headless_install();

  // Answered without a display, so the manual page can be made from them anywhere.
  if (has_arg(args, "--help") || has_arg(args, "-h")) {
    std::cout << usage_text() << std::flush;
    return EXIT_OK;
  }
  if (has_arg(args, "--version")) {
    std::cout << APP_NAME << " " << APP_VERSION << std::endl;
    return EXIT_OK;
  }

  // Checked before the toolkit is touched: constructing it without a display aborts.
  if (const auto reason = gui::toolkit_unavailable_reason()) {
    std::cout << toolkit_message(*reason) << std::flush;
    return EXIT_NO_TOOLKIT;
  }

  const auto screenshot = screenshot_arg(args);
  if (screenshot && screenshot->empty()) {
    std::cout << "--screenshot= needs the path of the PNG file to write" << std::endl;
    return EXIT_BAD_SCREEN;
  }

  QApplication app(argc, argv);
  ui::apply_theme();
  ui::_set_default_icon();

  // A failure here ends the run through the top-level report, before any
  // snapshot. A file found sound and unchanged since is not read again; any
  // other gets its full check after the first window, with the daily
  // snapshot (skipped when one exists for today), before any change.
  ledger::OpenLedger open = ledger::open_ledger(std::nullopt, ledger::OpenCheck::none);
  const fs::path backups = paths::backups_dir();
  StartChecks checks(open.path, backups);
  const ScopedStartChecks installed_checks(checks);
  checks.owe(StartChecks::owed(*open.db, backups));
  mark_opened(*open.db);

  const StartScreen first = start_screen(args);
  if (first.error) {
    checks.start_owed();
    checks.wait();
    std::cout << *first.error << std::endl;
    return EXIT_BAD_SCREEN;
  }

  UiState state;
  state.set(KEY_SCREEN, first.screen);
  state.set(KEY_SELFTEST, has_arg(args, "--selftest"));
  if (screenshot) state.set(KEY_SCREENSHOT, fs::absolute(*screenshot).string());

  std::cout << start_line(open.path.string()) << std::endl;

  // Never in self-test, nor when only a picture of a screen is wanted.
  if (!state.flag(KEY_SELFTEST, false) && !screenshot) state.set(KEY_STARTUP_UPDATE_CHECK, true);

  // Undo points are readied in the background from here on; a copy still
  // being made when the run ends is stopped before the keeper goes.
  ledger::SnapshotKeeper keeper(paths::data_dir() / "backups");
  const ScopedSnapshotKeeper installed(keeper);

  // Shutdown, with its on-exit snapshot, runs however the loop is left.
  try {
    window_loop(open, state);
  } catch (...) {
    shut_down(open);
    throw;
  }
  shut_down(open);

  if (screenshot) {
    std::cout << "screenshot saved: " << *state.text(KEY_SCREENSHOT) << std::endl;
  } else if (state.flag(KEY_SELFTEST, false)) {
    std::cout << SELFTEST_LINE << std::endl;
  }
  return EXIT_OK;
}

}  // namespace

void mark_opened(ledger::Db& db) { start_mark() = change_mark(db); }

void shut_down(ledger::OpenLedger& open) {
  // The daily snapshot is never skipped, nor a check cut short by quitting.
  if (auto* checks = start_checks()) {
    checks->start_owed();
    checks->wait();
  }
  // Nothing changed in this run: the ledger is as it was, and a copy of it
  // would only push an older snapshot out of the folder.
  const bool changed = !open.db || !start_mark() || change_mark(*open.db) != start_mark();
  start_mark().reset();
  if (open.db && changed) snapshot_and_prune(*open.db, /*force=*/true);
  if (auto* keeper = snapshot_keeper()) keeper->cancel();
  open.db.reset();
}

void window_loop(ledger::OpenLedger& open, UiState& state, const Dispatch& dispatch) {
  const bool one_pass = state.flag(KEY_SELFTEST, false) || state.contains(KEY_SCREENSHOT);
  while (true) {
    const Outcome outcome = run(*open.db, state, dispatch);
    if (outcome.kind == Outcome::Kind::quit) return;
    if (outcome.kind == Outcome::Kind::restore) {
      const fs::path snapshot = outcome.payload;
      // The file is replaced under closed connections only, the standby's and
      // the start-up check's included.
      if (auto* keeper = snapshot_keeper()) keeper->cancel();
      auto* checks = start_checks();
      if (checks) checks->cancel();
      start_mark().reset();
      open.db.reset();
      std::optional<std::string> refused;
      try {
        ledger::restore(snapshot, open.path);
      } catch (const ledger::Error& e) {
        // A refused restore (no such file, a damaged or foreign one) has
        // written nothing, so the user is told and keeps working on the ledger
        // as it was. Any other failure still ends the run.
        refused = e.what();
      }
      open = ledger::open_ledger(open.path);
      // Reopened with its full check: what stands is what is owed now.
      if (checks) {
        checks->clear();
        checks->owe(StartChecks::owed(*open.db, paths::backups_dir()));
      }
      if (refused) {
        _alert("Restore failed: " + *refused + "\n\nThe ledger was left as it was.", true, "Restore");
      } else {
        state.set("backup_note", "Restored " + snapshot.filename().string());
        clear_pane_state(state, "SETTINGS");
      }
    } else {
      state.set(KEY_SCREEN, outcome.payload);
      clear_pane_state(state, outcome.payload);
    }
    if (one_pass) return;
  }
}

StartScreen start_screen(const std::vector<std::string>& args) {
  StartScreen result;
  for (const auto& arg : args) {
    if (!arg.starts_with(SCREEN_ARG)) continue;
    const std::string wanted = upper(arg.substr(arg.find('=') + 1));
    if (!is_screen_id(wanted)) {
      result.error = "unknown screen " + hb::quoted(wanted) + "; known: " + screen_ids_joined();
      return result;
    }
    result.screen = wanted;
  }
  return result;
}

std::string usage_text() {
  return "Usage: hearthbook [OPTION]...\n"
         "Keep a household's accounts, budgets and reports in one ledger file.\n"
         "\n"
         "The ledger is hearthbook.db in $XDG_DATA_HOME/hearthbook (by default\n"
         "~/.local/share/hearthbook), with its snapshots in the backups folder beside it.\n"
         "\n"
         "Options:\n"
         "  --screen=ID        open on a screen: " +
         screen_ids_joined() +
         "\n"
         "  --screenshot=FILE  save the first window as a PNG file and exit\n"
         "  --selftest         build the first window, close it and exit\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Exit status: 0 when the program ended normally, 1 after an error, 2 when no\n"
         "display is available or an option is wrong.\n"
         "\n"
         "The command-line tool hearthbook-cli works on the same ledger without a window.\n";
}

std::string toolkit_message(const std::string& reason) {
  return "Hearthbook needs the Qt 6 GUI toolkit to draw its screens, but it is not installed or cannot "
         "start.\n"
         "  (" +
         reason +
         ")\n"
         "\n"
         "Fix with:\n"
         "  " +
         gui::toolkit_install_command() +
         "\n"
         "\n"
         "If you're in WSL and the window never appears, check that DISPLAY is set:\n"
         "  echo $DISPLAY   # WSLg normally gives :0 or :10.0\n";
}

std::string start_line(const std::string& ledger_path) {
  return std::string(APP_NAME) + " v" + APP_VERSION + " — ledger: " + ledger_path;
}

int main_entry(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  try {
    return start(argc, argv, args);
  } catch (const std::exception& e) {
    report_failure(type_name(typeid(e)), ledger::user_message(e), last_throw_trace());
  } catch (...) {
    report_failure("unknown failure", "a failure that carries no message", last_throw_trace());
  }
  return EXIT_FAILED;
}

}  // namespace hb::shell
