#pragma once
// The program's entry point: which way it runs, opening the ledger, the daily
// and on-exit snapshots, the window loop with its restores, and the report of
// any failure nobody else handled.
#include <optional>
#include <string>
#include <vector>

#include "ledger/open_ledger.h"
#include "shell/dispatch.h"
#include "shell/state.h"

namespace hb::shell {

// Exit codes.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_NO_TOOLKIT = 2;
inline constexpr int EXIT_BAD_SCREEN = 2;

inline constexpr const char* SELFTEST_LINE = "self-test OK — the window built and closed cleanly.";

// The screen to open on, from every "--screen=" argument in order (the last
// valid one wins), or the message for the first that names no screen.
struct StartScreen {
  std::string screen = "HOME";
  std::optional<std::string> error;
};
[[nodiscard]] StartScreen start_screen(const std::vector<std::string>& args);

// What is printed when the toolkit cannot load, for the given reason.
[[nodiscard]] std::string toolkit_message(const std::string& reason);

// What --help prints (the manual page is made from it).
[[nodiscard]] std::string usage_text();

// "Hearthbook v0.1.0.45 — ledger: /path/hearthbook.db"
[[nodiscard]] std::string start_line(const std::string& ledger_path);

// Follows run()'s outcomes until the user quits: records each nav, carries out
// restores (connection closed, file replaced, reopened; a refused restore is
// reported and the untouched ledger reopened). Leaves after the
// first window in self-test or when a screenshot is asked for.
void window_loop(ledger::OpenLedger& open, UiState& state, const Dispatch& dispatch = default_dispatch());

// Records the ledger as it was opened for this run, so that shut_down can
// tell whether anything changed since.
void mark_opened(ledger::Db& db);

// Waits for start-up's background work (the daily snapshot is never skipped).
// Then, unless the ledger was marked as opened and nothing changed since (in
// this program or another), the forced on-exit snapshot and prune (failures
// ignored); then the connection closed. With the snapshot keeper installed, its standby of the
// last change is that snapshot when it is of the ledger as it is, and any
// standby still being made is waited for. With no connection left (a failed
// restore) nothing is taken.
void shut_down(ledger::OpenLedger& open);

// The whole program; returns the process's exit code. argv is handed to the
// toolkit, which must outlive every window.
[[nodiscard]] int main_entry(int argc, char** argv);

}  // namespace hb::shell
