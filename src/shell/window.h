#pragma once
// The main window: a banner across the top, the sidebar of screens beside the
// current screen's pane, and a status line with Quit. It is built afresh from
// the ledger for every screen change and every completed action.
#include <filesystem>
#include <optional>
#include <string>

#include "gui/element.h"
#include "gui/window.h"
#include "ledger/db.h"
#include "shell/state.h"

namespace hb::shell {

inline constexpr const char* WINDOW_TITLE_SUFFIX = " — Home Accounting";
// The content column's size before the window is fitted to the screen.
inline constexpr int CONTENT_WIDTH = 940;
inline constexpr int CONTENT_HEIGHT = 560;
// The hidden button behind the platform's undo keys (Ctrl+Z): on every screen
// they ask to undo the last change, as the Settings screen's Undo button does.
// A text box with the focus keeps the keys for undoing its own typing.
inline constexpr const char* UNDO_SHORTCUT_KEY = "-UNDO-SHORTCUT-";

struct BuildOptions {
  bool show = true;  // false: realise without showing (screenshots)
};

[[nodiscard]] gui::Row _banner();
// The sidebar column, with `active` (a screen id) highlighted; an id that
// names no screen highlights nothing.
[[nodiscard]] gui::Element _sidebar(const std::string& active);

// The whole window as data: banner, sidebar and content column, status line.
// For HOME it fetches the announcements once per run into the state record.
[[nodiscard]] gui::Layout main_layout(ledger::Db& db, UiState& state);

// The finalised main window for the state's current screen, painted and
// fitted to the screen.
[[nodiscard]] gui::Window build_window(ledger::Db& db, UiState& state, const BuildOptions& options = {});

}  // namespace hb::shell
