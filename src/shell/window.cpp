#include "shell/window.h"

#include <SQLiteCpp/Exception.h>

#include <QAbstractButton>
#include <QByteArray>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "ledger/error.h"
#include "ledger/version.h"
#include "shell/dispatch.h"
#include "shell/fit.h"
#include "shell/panes.h"
#include "shell/screens.h"
#include "shell/services.h"
#include "ui/theme.h"

namespace hb::shell {
namespace {

using ui::PALETTE;

gui::Element banner_text(std::string text, gui::Font font, const char* colour, gui::Pad pad) {
  return gui::Text(std::move(text),
                   {.font = std::move(font), .colour = colour, .background = PALETTE.header, .pad = pad});
}

gui::Row status_line(std::string text) {
  return {
      gui::Text(std::move(text), {.key = "STATUS",
                                  .font = gui::sans(9),
                                  .colour = PALETTE.muted,
                                  .background = PALETTE.bg,
                                  .expand_x = true}),
      gui::Button("Quit", "QUIT", {PALETTE.white, PALETTE.money_out}, {.width = 8}),
      gui::Button("", UNDO_SHORTCUT_KEY, {}, {.visible = false}),
  };
}

// Pressing the hidden button turns the keys into an ordinary event of the window.
void bind_undo_keys(gui::Window& window) {
  auto* button = qobject_cast<QAbstractButton*>(window.element_widget(UNDO_SHORTCUT_KEY));
  if (!button || !window.widget()) return;
  auto* shortcut = new QShortcut(QKeySequence::Undo, window.widget());
  QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

// Where the user left the main window (size, place and maximised state, as
// the toolkit saves them): each rebuild opens the next one there.
QByteArray& remembered() {
  static QByteArray placement;
  return placement;
}

// Follows the main window's moves, resizes and maximising while it is up.
class PlacementWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isVisible()) remembered() = widget->saveGeometry();
    }
    return false;
  }
};

// Puts the window where the last one was left; false when there was none.
bool restore_placement(gui::Window& window) {
  QWidget* host = window.widget();
  if (!host) return false;
  host->installEventFilter(new PlacementWatch(host));
  return !remembered().isEmpty() && host->restoreGeometry(remembered());
}

void fit_on_screen(gui::Window& window) {
  try {
    const auto screen = window.screen_size();
    if (!screen) return;
    const gui::PixelSize natural = window.natural_size();
    if (const auto size = fit_to_screen({screen->width, screen->height}, {natural.width, natural.height})) {
      window.resize({size->width, size->height});
    }
  } catch (...) {
    // A window that cannot be fitted is still usable as it is.
  }
}

}  // namespace

gui::Row _banner() {
  gui::Layout band = {{
      banner_text(APP_NAME, gui::sans(20, gui::FontStyle::Bold), PALETTE.white, {12, 0, 8, 8}),
      banner_text("Home accounting", gui::sans(10), PALETTE.header_text, {8, 0, 16, 8}),
      gui::Push({.background = PALETTE.header}),
      banner_text(std::string("v") + APP_VERSION, gui::sans(10), PALETTE.header_text, {0, 12, 16, 8}),
  }};
  return {gui::Column(std::move(band), {.spacing_x = 0, .spacing_y = 0},
                      {.background = PALETTE.header, .pad = gui::pad(0), .expand_x = true})};
}

gui::Element _sidebar(const std::string& active) {
  gui::Layout rows;
  for (const auto& screen : SCREENS) {
    rows.push_back({gui::Button(screen.label, std::string("GO:") + screen.id,
                                active == screen.id ? ui::NAV_BUTTON : ui::QUIET_BUTTON,
                                {.width = 14, .font = gui::sans(10)})});
  }
  rows.push_back({gui::HSeparator({.colour = PALETTE.selection, .pad = gui::Pad{4, 4, 10, 8}})});
  rows.push_back({gui::Button("Check for updates", "UPDATE", ui::QUIET_BUTTON, {.font = gui::sans(9)})});
  rows.push_back({gui::Button("Help", "HELP", ui::QUIET_BUTTON, {.width = 14, .font = gui::sans(9)})});
  if (!services().is_installed()) {
    rows.push_back({gui::Button("Install Hearthbook", "ACT:INSTALL", ui::NAV_BUTTON,
                                {.width = 14, .font = gui::sans(10)})});
  }
  rows.push_back({gui::VPush({.background = PALETTE.panel})});
  // It scrolls, so on a short screen the window fits and Quit stays in view.
  return gui::Column(std::move(rows), {.scroll_y = true, .spacing_x = 6, .spacing_y = 6},
                     {.background = PALETTE.panel, .pad = gui::pad(6), .expand_y = true});
}

gui::Layout main_layout(ledger::Db& db, UiState& state) {
  const std::string screen = current_screen(state);
  // Fetched at most once per run: later Home builds reuse the stored text.
  if (screen == "HOME" && !state.contains("announcements")) {
    state.set("announcements", services().announcements_text());
  }
  gui::Layout content;
  try {
    content = build_pane(db, state, screen);
  } catch (const std::exception& e) {
    // A ledger the screen cannot show (a total beyond 64 bits, say) still
    // opens: the reason takes the pane's place and the other screens work.
    if (!dynamic_cast<const ledger::Error*>(&e) && !dynamic_cast<const SQLite::Exception*>(&e)) throw;
    content = {{gui::Text("This screen cannot be shown: " + ledger::user_message(e),
                          {.key = "-PANE-ERROR-", .font = gui::sans(11), .colour = PALETTE.money_out})}};
  }

  gui::Layout rows;
  rows.push_back(_banner());
  rows.push_back({
      _sidebar(screen),
      gui::Column(std::move(content),
                  {.scroll_x = true,
                   .scroll_y = true,
                   .pixel_width = CONTENT_WIDTH,
                   .pixel_height = CONTENT_HEIGHT,
                   .spacing_x = 10,
                   .spacing_y = 6},
                  {.key = "-CONTENT-", .background = PALETTE.bg, .expand_x = true, .expand_y = true}),
  });
  // Shown once, on the window built right after the action that set it.
  rows.push_back(status_line(state.text_or(KEY_STATUS_NOTE)));
  state.erase(KEY_STATUS_NOTE);
  return rows;
}

gui::Window build_window(ledger::Db& db, UiState& state, const BuildOptions& options) {
  gui::Window window(main_layout(db, state), {.title = std::string(APP_NAME) + WINDOW_TITLE_SUFFIX,
                                              .font = gui::sans(10),
                                              .background = PALETTE.bg,
                                              .resizable = true,
                                              .show = options.show});
  bind_undo_keys(window);
  const std::string screen = current_screen(state);
  if (const auto it = PANE_BUILDERS.find(screen); it != PANE_BUILDERS.end() && it->second.paint) {
    try {
      it->second.paint(window, db, state);
    } catch (...) {
      // The window is shown without its chart rather than not at all.
    }
  }
  // The first window is fitted to the screen; later ones keep the size,
  // place and maximised state the user gave the one before.
  if (options.show && !restore_placement(window)) {
    fit_on_screen(window);
    if (QWidget* host = window.widget()) remembered() = host->saveGeometry();
  }
  return window;
}

}  // namespace hb::shell
