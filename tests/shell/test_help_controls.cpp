// The help names controls in square brackets ("press [Void selected]"): each
// one must be a button, tick or label of a screen or dialog the program
// really shows, so the help cannot drift from the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <set>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/transactions.h"
#include "shell/handlers/reports.h"
#include "shell/help.h"
#include "shell/screens.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "ui/dialogs/reconcile.h"
#include "ui/dialogs/records.h"
#include "ui/dialogs/transaction.h"
#include "ui/theme.h"
#include "updater/online_texts.h"

namespace hb::shell {
namespace {

namespace act = gui::act;

// Collects the text between each '[' and the next ']'. An unclosed '[' ends the scan, and a
// repeated name is one set entry. For 'press [Void selected] then [OK]' it yields {"OK", "Void
// selected"}.
std::set<std::string> bracketed_names(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    const std::size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    names.insert(text.substr(open + 1, close - open - 1));
  }
  return names;
}

// Every caption a realised window shows on a button, tick or label.
void collect(const gui::Window& window, std::set<std::string>& captions) {
  if (!window.widget()) return;
  for (const auto* button : window.widget()->findChildren<QAbstractButton*>()) {
    // Qt shows '&&' in button text as one literal ampersand, so the doubled form is folded to
    // match how the help writes the caption.
    captions.insert(button->text().replace("&&", "&").toStdString());
  }
  for (const auto* label : window.widget()->findChildren<QLabel*>())
    captions.insert(label->text().toStdString());
}

// Wraps collect as a script step, so captions are read while the dialog is really open. The set is
// captured by reference and must outlive the script.
gui::Action gather(std::set<std::string>& captions) {
  return act::inspect([&captions](gui::Window& w) { collect(w, captions); });
}

TEST(HelpControls, EveryControlTheHelpNamesIsOnAScreenOrDialog) {
  test::qt_app();
  ui::apply_theme();
  test::TempHome home;
  test::FixtureLedger l;
  test::PopupRecorder popups;
  // Services are swapped for this scope with is_installed forced to true, so screens build as they
  // would for an installed copy.
  ScopedServices services_{[] {
    Services s = default_services();
    s.is_installed = [] { return true; };
    return s;
  }()};
  // One transaction gives the edit dialog a row to open.
  const auto row = ledger::add_transaction(*l, l.current, "2026-03-01", -500, {.payee_id = l.tesco});
  std::set<std::string> captions;

  // Each screen is built hidden with show false, since only its widgets are needed for their
  // captions.
  for (const auto& screen : SCREENS) {
    UiState state;
    state.set(KEY_SCREEN, std::string(screen.id));
    const gui::Window window = build_window(*l, state, {.show = false});
    collect(window, captions);
  }
  {  // The transactions report's own filters.
    UiState state;
    state.set(KEY_SCREEN, std::string("REPORTS"));
    state.set(KEY_REPORT, std::string("Transactions"));
    const gui::Window window = build_window(*l, state, {.show = false});
    collect(window, captions);
  }
  {
    // Captions are gathered both before and after ticking the transfer box, so controls shown only
    // in one of the two states are collected too.
    gui::Script script{gather(captions), act::tick("-IS-TRANSFER-"), gather(captions),
                       act::press("-CANCEL-")};
    (void)ui::add_transaction_dialog(*l, std::string("Current Account"));
  }
  {
    gui::Script script{gather(captions), act::press("-CANCEL-")};
    (void)ui::edit_transaction_dialog(*l, row, "Current Account");
  }
  {
    gui::Script script{gather(captions), act::escape()};
    ui::reconcile_dialog(*l, std::string("Current Account"));
  }
  for (const auto& open : std::vector<std::function<void()>>{
           [&] { (void)ui::account_dialog(*l); },
           [&] { (void)ui::payee_dialog(*l); },
           [&] { (void)ui::category_dialog(*l); },
       }) {
    gui::Script script{gather(captions), act::escape()};
    open();
  }

  const auto sections = updater::parse_help_sections(builtin_help_text());
  std::size_t named = 0;
  for (const auto& [title, body] : sections) {
    for (const auto& name : bracketed_names(body)) {
      ++named;
      EXPECT_TRUE(captions.count(name))
          << "help section '" << title << "' names [" << name << "], which no screen or dialog shows";
    }
  }
  // Counts every bracketed name, so a help text with no brackets at all fails instead of passing
  // with nothing checked.
  EXPECT_GT(named, 0u) << "the help names its controls in square brackets";
}

}  // namespace
}  // namespace hb::shell
