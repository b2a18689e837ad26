#pragma once
// Screen id -> pane builder. An entry reads the options its screen needs from
// the UI state record and returns the pane's rows; every screen of the
// sidebar has one entry in panes.cpp.
#include <functional>
#include <map>
#include <string>

#include "gui/element.h"
#include "ledger/db.h"
#include "shell/state.h"

namespace hb::gui {
class Window;
}

namespace hb::shell {

struct Pane {
  std::function<gui::Layout(ledger::Db&, const UiState&)> build;
  // Optional: draws on the window once it exists (the Reports chart). A
  // failure here is ignored and the window is shown without it.
  std::function<void(gui::Window&, ledger::Db&, const UiState&)> paint;
};

extern const std::map<std::string, Pane, std::less<>> PANE_BUILDERS;

// The pane of a screen id; an unknown id gets the home layout built from the
// connection alone (no note, no announcements).
[[nodiscard]] gui::Layout build_pane(ledger::Db& db, const UiState& state, const std::string& screen);

}  // namespace hb::shell
