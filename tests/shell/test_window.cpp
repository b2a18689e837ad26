// The main window: sidebar, banner, content and status line as data, and the
// realised window offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "gui/window.h"
#include "ledger/version.h"
#include "shell/fit.h"
#include "shell/screens.h"
#include "shell/services.h"
#include "shell/window.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"
#include "ui/theme.h"

namespace hb::shell {
namespace {

// Collects the GO: buttons drawn in the NAV_BUTTON colours, which are the highlighted sidebar
// entries. flatten walks the whole layout.
std::vector<std::string> highlighted(const gui::Layout& layout) {
  std::vector<std::string> out;
  for (const gui::Element* e : gui::flatten(layout)) {
    if (e->kind == gui::Kind::Button && e->key.starts_with("GO:") && e->button == ui::NAV_BUTTON) {
      out.push_back(e->key);
    }
  }
  return out;
}

struct MainWindow : ::testing::Test {
  test::TempLedger ledger;
  int fetched = 0;
  bool installed = false;
  // The lambda is called at once to build the Services. Its inner lambdas read fetched and
  // installed at call time, so a test can change installed after construction.
  ScopedServices services_{[this] {
    Services s = default_services();
    s.announcements_text = [this] {
      ++fetched;
      return std::string("Fresh news\n");
    };
    s.is_installed = [this] { return installed; };
    return s;
  }()};

  // state is taken by value, so the screen is set on a copy and the caller's state is left alone.
  gui::Layout layout_for(const std::string& screen, UiState state = {}) {
    state.set(KEY_SCREEN, screen);
    return main_layout(*ledger, state);
  }
};

TEST_F(MainWindow, SidebarListsTheTwelveScreensAndHighlightsTheCurrentOne) {
  const gui::Layout layout = layout_for("PAYEES");
  std::vector<std::string> go;
  // Keys come in layout order, so the sidebar order must match the order of SCREENS.
  for (const auto& key : gui::keys(layout)) {
    if (key.starts_with("GO:")) go.push_back(key.substr(3));
  }
  std::vector<std::string> ids;
  for (const auto& s : SCREENS) ids.push_back(s.id);
  EXPECT_EQ(go, ids);
  EXPECT_EQ(highlighted(layout), std::vector<std::string>{"GO:PAYEES"});
  // The button text can differ from the screen id: SCHEDULES is labelled "Recurring".
  EXPECT_EQ(gui::get(layout, "GO:SCHEDULES").text, "Recurring");
  for (const char* key : {"UPDATE", "HELP", "-CONTENT-", "STATUS", "QUIT"}) {
    EXPECT_NE(gui::find(layout, key), nullptr) << key;
  }
  // Quit is drawn in white on the money-out colour.
  EXPECT_EQ(gui::get(layout, "QUIT").button, (gui::ColourPair{ui::PALETTE.white, ui::PALETTE.money_out}));
  EXPECT_NE(gui::find_text(layout, "v" + std::string(APP_VERSION)), nullptr)
      << "the banner shows the whole version";
}

TEST_F(MainWindow, InstallButtonOnlyWhenNotTheInstalledCopy) {
  EXPECT_NE(gui::find(layout_for("HOME"), "ACT:INSTALL"), nullptr);
  installed = true;
  EXPECT_EQ(gui::find(layout_for("HOME"), "ACT:INSTALL"), nullptr);
}

// A PAYEES build must not fetch. Two Home builds fetch once, and the text is kept in state under
// "announcements" for reuse.
TEST_F(MainWindow, AnnouncementsAreFetchedOnceWhenHomeIsFirstBuilt) {
  UiState state;
  state.set(KEY_SCREEN, "PAYEES");
  (void)main_layout(*ledger, state);
  EXPECT_EQ(fetched, 0) << "only Home needs them";
  state.set(KEY_SCREEN, "HOME");
  const gui::Layout first = main_layout(*ledger, state);
  const gui::Layout second = main_layout(*ledger, state);
  EXPECT_EQ(fetched, 1);
  EXPECT_EQ(state.text("announcements"), "Fresh news\n");
  EXPECT_NE(gui::find_text(second, "Fresh news"), nullptr);
}

// An unknown screen falls back to the Home pane, but it fetches no announcements and highlights no
// button.
TEST_F(MainWindow, AnUnknownScreenShowsHomeWithoutAnnouncementsOrHighlight) {
  const gui::Layout layout = layout_for("NOWHERE");
  EXPECT_TRUE(highlighted(layout).empty());
  EXPECT_NE(gui::find(layout, "-HOME-NOTE-"), nullptr);
  EXPECT_NE(gui::find_text(layout, "No announcements."), nullptr);
  EXPECT_EQ(fetched, 0);
}

TEST_F(MainWindow, TheContentColumnHoldsTheScreensOwnPane) {
  const gui::Layout layout = layout_for("BUDGETS");
  EXPECT_EQ(gui::find_text(layout, "This screen is not built yet."), nullptr);
  EXPECT_NE(gui::find(layout, "-BUDGETS-TABLE-"), nullptr);
}

// Realised offscreen with show set to false. The status line starts empty, and the natural size
// must fit the sidebar and content side by side.
TEST_F(MainWindow, BuildWindowRealisesEveryPart) {
  test::qt_app();
  ui::apply_theme();
  UiState state;
  gui::Window window = build_window(*ledger, state, {.show = false});
  EXPECT_EQ(window.title(), "Hearthbook — Home Accounting");
  for (const char* key : {"GO:HOME", "-CONTENT-", "STATUS", "QUIT", "ACT:ADD_TX", "NAV:SETTINGS"}) {
    EXPECT_TRUE(window.has(key)) << key;
  }
  EXPECT_EQ(window.text("STATUS"), "");
  const gui::PixelSize natural = window.natural_size();
  EXPECT_GT(natural.width, 940) << "the content column and the sidebar side by side";
  EXPECT_GT(natural.height, 560);
}

TEST_F(MainWindow, FitsAShortScreenWithTheSidebarScrolling) {
  test::qt_app();
  ui::apply_theme();
  UiState state;
  gui::Window window = build_window(*ledger, state, {.show = false});
  // A 1024 x 600 screen: the fit rule asks for 992 x 540, and the window
  // must be able to take it with Quit in view.
  const auto fitted = fit_to_screen({1024, 600}, {window.natural_size().width, window.natural_size().height});
  ASSERT_TRUE(fitted);
  // If the minimum height exceeded the fitted height, the window could not shrink to fit.
  EXPECT_LE(window.widget()->minimumSizeHint().height(), fitted->height);
  window.resize({fitted->width, fitted->height});
  EXPECT_LE(window.size().height, fitted->height);
  const QWidget* quit = window.element_widget("QUIT");
  // Maps Quit's bottom edge into window coordinates; it must lie within the window's height.
  EXPECT_LE(quit->mapTo(window.widget(), QPoint(0, quit->height())).y(), window.size().height);
}

// Home on a small screen: nothing to scroll sideways for, and the heading's
// "Balances as at today" wholly in view.
TEST_F(MainWindow, HomeFitsSmallScreensWithoutScrollingSideways) {
  test::qt_app();
  ui::apply_theme();
  // When fit_to_screen gives no size, the natural size is used, and the width is capped at the
  // screen width.
  for (const Size screen : {Size{1024, 600}, Size{800, 600}}) {
    UiState state;
    gui::Window window = build_window(*ledger, state);
    const auto fitted = fit_to_screen(screen, {window.natural_size().width, window.natural_size().height});
    const Size size = fitted ? *fitted : Size{window.natural_size().width, window.natural_size().height};
    window.resize({std::min(size.width, screen.width), size.height});
    // Several rounds of event processing let the layout settle before the scroll bars are read.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    auto* content = qobject_cast<QScrollArea*>(window.element_widget("-CONTENT-"));
    ASSERT_NE(content, nullptr);
    EXPECT_LE(window.size().width, screen.width);
    // A horizontal maximum of 0 means the content needs no sideways scrolling.
    EXPECT_EQ(content->horizontalScrollBar()->maximum(), 0) << screen.width << " wide";
    const QLabel* as_at = nullptr;
    for (const QLabel* label : content->findChildren<QLabel*>()) {
      if (label->text() == "Balances as at today") as_at = label;
    }
    ASSERT_NE(as_at, nullptr);
    // The label's right edge in viewport coordinates must lie within the viewport's width.
    const QPoint right = as_at->mapTo(content->viewport(), QPoint(as_at->width(), 0));
    EXPECT_LE(right.x(), content->viewport()->width()) << screen.width << " wide: the heading is cut off";
  }
}

// The first window is placed at 40,50 and sized 820 × 560. A second window, built after the first
// is destroyed, must take that geometry. The maximised state must carry into a third window, and
// showNormal must give back 820 × 560.
TEST_F(MainWindow, ARebuildKeepsTheSizePlaceAndMaximisedStateTheUserChose) {
  test::qt_app();
  ui::apply_theme();
  UiState state;
  {
    gui::Window first = build_window(*ledger, state);
    first.widget()->setGeometry(40, 50, 820, 560);
    QApplication::processEvents();
  }
  state.set(KEY_SCREEN, "PAYEES");
  {
    gui::Window second = build_window(*ledger, state);
    EXPECT_EQ(second.widget()->geometry(), QRect(40, 50, 820, 560));
    second.widget()->showMaximized();
    QApplication::processEvents();
  }
  gui::Window third = build_window(*ledger, state);
  QApplication::processEvents();
  EXPECT_TRUE(third.widget()->isMaximized());
  third.widget()->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(third.widget()->geometry().size(), QSize(820, 560));
}

}  // namespace
}  // namespace hb::shell
