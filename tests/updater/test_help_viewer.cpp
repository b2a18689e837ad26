// The help viewer driven offscreen: the section it opens on, choosing a
// section, and the built-in text it falls back to.
#include <gtest/gtest.h>

#include <fstream>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/paths.h"
#include "shell/help.h"
#include "shell/loop.h"
#include "shell/screens.h"
#include "shell/state.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"
#include "updater/http.h"
#include "updater/test_server.h"

namespace hb::shell {
namespace {

namespace act = gui::act;

// What look copies out of the help window at the moment its step runs.
struct Seen {
  std::string title;
  std::vector<std::string> items;
  gui::Rows selected;
  std::string body;
};

gui::Action look(Seen& seen) {
  // seen is captured by reference, so it must outlive the script step that runs this.
  return act::inspect([&seen](gui::Window& w) {
    seen.title = w.title();
    seen.items = w.items(help::SECTIONS);
    // The sections' value is expected to hold gui::Rows, the selected row indexes; std::get throws
    // if it holds another alternative.
    seen.selected = std::get<gui::Rows>(w.value(help::SECTIONS));
    seen.body = w.text(help::BODY);
  });
}

// The built-in help text's section titles in order, which the offline tests expect as the section
// list.
const std::vector<std::string> BUILT_IN_TITLES = {
    "Home",           "Register",  "Accounts",   "Transactions and the Register",
    "Reconciliation", "Transfers", "Import",     "Recurring Transactions",
    "Reports",        "Budgets",   "Categories", "Payees",
    "Settings",       "Backup"};

struct HelpViewer : ::testing::Test {
  test::TempHome home;
  test::TestServer server;
  // The built-in server is one where nothing answers.
  updater::ScopedClientConfig offline{[] {
    updater::ClientConfig c = test::trusting_test_ca();
    c.builtin_server = test::closed_port_url("");
    return c;
  }()};
};

// The Help button of every screen, pressed in the running window, opens the
// help on the section about that screen, as its sidebar label names it.
TEST_F(HelpViewer, EachScreensHelpButtonOpensItsOwnSection) {
  test::TempLedger ledger;
  for (const auto& screen : SCREENS) {
    // Each screen gets a fresh state whose KEY_SCREEN names it, so run opens on that screen.
    UiState state;
    state.set(KEY_SCREEN, std::string(screen.id));
    Seen seen;
    // After inspecting, the help window is closed and QUIT makes run return quit.
    gui::Script script{act::press("HELP"), look(seen), act::press(help::CLOSE), act::press("QUIT")};
    EXPECT_EQ(run(*ledger, state, Dispatch{}), Outcome::quit()) << screen.id;
    EXPECT_EQ(script.remaining(), 0u) << screen.id;
    ASSERT_EQ(seen.selected.size(), 1u) << screen.id;
    // selected holds a row index into items, which is how the opened title is found.
    const std::string& opened = seen.items.at(static_cast<std::size_t>(seen.selected.front()));
    EXPECT_NE(opened.find(screen.label), std::string::npos) << screen.id << " opened " << opened;
    EXPECT_FALSE(seen.body.empty()) << screen.id;
  }
}

TEST_F(HelpViewer, OfflineWithNoCacheOpensTheBuiltInTextOnTheScreensSection) {
  for (const auto& [screen, section] :
       {std::pair{"REGISTER", "Transactions and the Register"}, std::pair{"NOPE", "Accounts"}}) {
    Seen seen;
    gui::Script script{look(seen), act::press(help::CLOSE)};
    show_help_window(screen);
    EXPECT_EQ(seen.title, "Hearthbook — Help");
    EXPECT_EQ(seen.items, BUILT_IN_TITLES);
    // The expected row is the title's index in BUILT_IN_TITLES, and the body must match the parsed
    // built-in section at that same index.
    const auto at =
        std::find(BUILT_IN_TITLES.begin(), BUILT_IN_TITLES.end(), section) - BUILT_IN_TITLES.begin();
    EXPECT_EQ(seen.selected, gui::Rows{static_cast<int>(at)}) << screen;
    EXPECT_EQ(seen.body, updater::parse_help_sections(builtin_help_text())[at].second);
    EXPECT_EQ(script.remaining(), 0u);
  }
}

TEST_F(HelpViewer, SelectingASectionShowsTheFirstBodyOfThatTitle) {
  server.route("/help.txt",
               {.body = "== Home ==\nwelcome\n== Extra ==\nfirst extra\n== Extra ==\nsecond extra"});
  Seen start, after_pick, after_duplicate;
  gui::Script script{look(start),           act::select(help::SECTIONS, {1}),
                     look(after_pick),      act::select(help::SECTIONS, {2}),
                     look(after_duplicate), act::close()};
  show_help_viewer("Help", server.url("/help.txt"), "== Fallback ==\nx", "Missing title");
  // A title the text lacks opens the first section.
  EXPECT_EQ(start.selected, gui::Rows{0});
  EXPECT_EQ(start.body, "welcome");
  EXPECT_EQ(after_pick.body, "first extra");
  // Picking the second Extra row still shows the body of the first section with that title.
  EXPECT_EQ(after_duplicate.body, "first extra");
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(HelpViewer, ACachedTextIsShownWithSectionsTheBuiltInLacks) {
  std::filesystem::create_directories(paths::config_dir());
  // A help.txt in the config folder is shown when the server is unreachable, and its sections make
  // up the whole list rather than being merged into the built-in ones.
  std::ofstream(paths::config_dir() / "help.txt") << "== Home ==\ncached\n== New Feature ==\nnews";
  Seen seen;
  gui::Script script{look(seen), act::press(help::CLOSE)};
  show_help_window("HOME");
  EXPECT_EQ(seen.items, (std::vector<std::string>{"Home", "New Feature"}));
  EXPECT_EQ(seen.body, "cached");
}

TEST_F(HelpViewer, ATextWithoutHeadingsIsOneUntitledEntryShownWholeButNotSelected) {
  server.route("/help.txt", {.body = "  <b>Plain</b> words\nno headings  "});
  Seen seen;
  gui::Script script{look(seen), act::escape()};
  // There is no heading to match Home, so the single untitled entry is left unselected; the body
  // has its surrounding spaces trimmed.
  show_help_viewer("Help", server.url("/help.txt"), "", "Home");
  EXPECT_EQ(seen.items, std::vector<std::string>{""});
  EXPECT_TRUE(seen.selected.empty());
  // Markup arrives as the characters it is made of.
  EXPECT_EQ(seen.body, "<b>Plain</b> words\nno headings");
}

TEST_F(HelpViewer, AnEmptyTextOpensWithNoSections) {
  Seen seen;
  gui::Script script{look(seen), act::press(help::CLOSE)};
  // Both the given URL and the built-in server are unreachable, the fallback is empty and no
  // section title is given.
  show_help_viewer("Help", test::closed_port_url("/help.txt"), "", std::nullopt);
  EXPECT_TRUE(seen.items.empty());
  EXPECT_EQ(seen.body, "");
}

}  // namespace
}  // namespace hb::shell
