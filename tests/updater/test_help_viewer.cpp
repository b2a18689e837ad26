// The help viewer driven offscreen: the section it opens on, choosing a
// section, and the built-in text it falls back to.
#include <gtest/gtest.h>

#include <fstream>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/paths.h"
#include "shell/help.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"
#include "updater/http.h"
#include "updater/test_server.h"

namespace hb::shell {
namespace {

namespace act = gui::act;

struct Seen {
  std::string title;
  std::vector<std::string> items;
  gui::Rows selected;
  std::string body;
};

gui::Action look(Seen& seen) {
  return act::inspect([&seen](gui::Window& w) {
    seen.title = w.title();
    seen.items = w.items(help::SECTIONS);
    seen.selected = std::get<gui::Rows>(w.value(help::SECTIONS));
    seen.body = w.text(help::BODY);
  });
}

const std::vector<std::string> BUILT_IN_TITLES = {
    "Home",           "Register",  "Accounts",   "Transactions and the Register",
    "Reconciliation", "Transfers", "Import",     "Recurring Transactions",
    "Reports",        "Budgets",   "Categories", "Payees",
    "Settings",       "Backup"};

TEST(BuiltInHelp, HasTheFourteenSectionsInOrderEachWithABody) {
  const auto sections = updater::parse_help_sections(builtin_help_text());
  std::vector<std::string> titles;
  for (const auto& [title, body] : sections) {
    titles.push_back(title);
    EXPECT_FALSE(body.empty()) << title;
  }
  EXPECT_EQ(titles, BUILT_IN_TITLES);
  // Every screen's section exists in the built-in text.
  for (const auto& [screen, section] : _SCREEN_TO_HELP_SECTION) {
    EXPECT_NE(std::find(titles.begin(), titles.end(), section), titles.end()) << screen;
  }
}

TEST(HelpSectionFor, MapsScreensAndSendsTheRestToAccounts) {
  EXPECT_EQ(help_section_for("REGISTER"), "Transactions and the Register");
  EXPECT_EQ(help_section_for("SCHEDULES"), "Recurring Transactions");
  EXPECT_EQ(help_section_for("TRANSACTIONS"), "Transactions and the Register");
  EXPECT_EQ(help_section_for("NOPE"), "Accounts");
}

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

TEST_F(HelpViewer, OfflineWithNoCacheOpensTheBuiltInTextOnTheScreensSection) {
  for (const auto& [screen, section] :
       {std::pair{"REGISTER", "Transactions and the Register"}, std::pair{"NOPE", "Accounts"}}) {
    Seen seen;
    gui::Script script{look(seen), act::press(help::CLOSE)};
    show_help_window(screen);
    EXPECT_EQ(seen.title, "Hearthbook — Help");
    EXPECT_EQ(seen.items, BUILT_IN_TITLES);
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
  EXPECT_EQ(after_duplicate.body, "first extra");
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(HelpViewer, ACachedTextIsShownWithSectionsTheBuiltInLacks) {
  std::filesystem::create_directories(paths::config_dir());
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
  show_help_viewer("Help", server.url("/help.txt"), "", "Home");
  EXPECT_EQ(seen.items, std::vector<std::string>{""});
  EXPECT_TRUE(seen.selected.empty());
  // Markup arrives as the characters it is made of.
  EXPECT_EQ(seen.body, "<b>Plain</b> words\nno headings");
}

TEST_F(HelpViewer, AnEmptyTextOpensWithNoSections) {
  Seen seen;
  gui::Script script{look(seen), act::press(help::CLOSE)};
  show_help_viewer("Help", test::closed_port_url("/help.txt"), "", std::nullopt);
  EXPECT_TRUE(seen.items.empty());
  EXPECT_EQ(seen.body, "");
}

}  // namespace
}  // namespace hb::shell
