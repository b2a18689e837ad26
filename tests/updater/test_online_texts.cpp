// Help and announcements texts: download, cache, built-in, in that order;
// and the sectioned format.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ledger/paths.h"
#include "ledger/version.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"
#include "updater/http.h"
#include "updater/online_texts.h"
#include "updater/test_server.h"

namespace hb::updater {
namespace {

using test::TestServer;
namespace fs = std::filesystem;

// Reads the whole file as bytes; binary mode keeps line ends exactly as written.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Members are built in declaration order, so home is set up before cache takes
// paths::config_dir(), and every test's client trusts the test authority.
struct OnlineTexts : ::testing::Test {
  test::TempHome home;
  TestServer server;
  ScopedClientConfig trust{test::trusting_test_ca()};
  fs::path cache = paths::config_dir() / "help.txt";
  // The built-in text returned when a download fails and no cache exists.
  const std::string fallback = "== Built in ==\nfallback";
};

TEST_F(OnlineTexts, AGoodDownloadFillsTheCacheAndLaterOutagesUseIt) {
  server.route("/help.txt", {.body = "== Online ==\nfrom the server"});
  // The cache path defaults to the configuration folder plus the URL's last component.
  EXPECT_EQ(get_help_text_for(server.url("/help.txt"), fallback), "== Online ==\nfrom the server");
  EXPECT_EQ(slurp(cache), "== Online ==\nfrom the server");

  // The closed-port URL also ends in help.txt, so it maps to the same cache file filled above.
  EXPECT_EQ(get_help_text_for(test::closed_port_url("/help.txt"), fallback), "== Online ==\nfrom the server");
  // An error status is a failed download too.
  EXPECT_EQ(get_help_text_for(server.url("/not-there.txt"), fallback, cache),
            "== Online ==\nfrom the server");
}

// With the download failing and no cache, the built-in text is returned and no cache file is
// created.
TEST_F(OnlineTexts, WithNoCacheTheBuiltInTextIsUsed) {
  EXPECT_EQ(get_help_text_for(test::closed_port_url("/help.txt"), fallback), fallback);
  EXPECT_FALSE(fs::exists(cache));
}

// A successful but empty download still replaces the cache, leaving a zero-byte file, yet the
// built-in text is shown.
TEST_F(OnlineTexts, AnEmptyBodyOverwritesTheCacheAndShowsTheBuiltInText) {
  fs::create_directories(cache.parent_path());
  std::ofstream(cache) << "old cached help";
  server.route("/help.txt", {.body = ""});
  EXPECT_EQ(get_help_text_for(server.url("/help.txt"), fallback), fallback);
  ASSERT_TRUE(fs::exists(cache));
  EXPECT_EQ(fs::file_size(cache), 0u);
}

TEST_F(OnlineTexts, InvalidUtf8IsReplacedNotRefused) {
  // 0xE9 alone is not valid UTF-8; it becomes U+FFFD, encoded EF BF BD, and the rest of the text
  // is kept.
  server.route("/help.txt", {.body = "caf\xe9 ok"});
  EXPECT_EQ(get_help_text_for(server.url("/help.txt"), fallback), "caf\xef\xbf\xbd ok");
}

TEST_F(OnlineTexts, AnnouncementsUseTheirOwnCacheAndFallBackToNoAnnouncements) {
  ClientConfig at_local = test::trusting_test_ca();
  // With the built-in server set to the test server, announcements_url() points there and adds the
  // app version as a cb query.
  at_local.builtin_server = server.url("/");
  ScopedClientConfig local{at_local};
  EXPECT_EQ(announcements_url(), server.url("/announcements.txt?cb=" + std::string(APP_VERSION)));
  // The route names the exact path and query the client will request.
  server.route("/announcements.txt?cb=" + std::string(APP_VERSION), {.body = "Version 0.2 is coming"});
  EXPECT_EQ(get_announcements_text(), "Version 0.2 is coming");
  EXPECT_EQ(slurp(paths::config_dir() / "announcements.txt"), "Version 0.2 is coming");

  // The inner configuration points the built-in server at a closed port, so every download fails
  // and the result depends only on the announcements.txt cache.
  ScopedClientConfig offline{{.builtin_server = test::closed_port_url("")}};
  fs::remove(paths::config_dir() / "announcements.txt");
  EXPECT_EQ(get_announcements_text(), "No announcements.\n");
  fs::create_directories(paths::config_dir());
  std::ofstream(paths::config_dir() / "announcements.txt") << "Summer release out now";
  EXPECT_EQ(get_announcements_text(), "Summer release out now");
}

// HEARTHBOOK_UPDATE_SERVER changes server_url() with trailing slashes stripped, while help_url()
// keeps the built-in server; an empty value counts as unset.
TEST(ServerUrl, TheEnvironmentOverridesOnlyTheManifestServerAndTrailingSlashesGo) {
  const std::string built_in = default_server_url();
  // Unless a release names its host, nothing is ever looked up.
  EXPECT_TRUE(built_in.ends_with(".invalid")) << built_in;
  setenv("HEARTHBOOK_UPDATE_SERVER", "https://mirror.example/updates//", 1);
  EXPECT_EQ(server_url(), "https://mirror.example/updates");
  EXPECT_EQ(help_url(), built_in + "/help.txt");
  setenv("HEARTHBOOK_UPDATE_SERVER", "", 1);
  EXPECT_EQ(server_url(), built_in);
  // Removed so later tests see the built-in server again.
  unsetenv("HEARTHBOOK_UPDATE_SERVER");
}

TEST(UrlFileName, IsTheLastPathComponentWithoutTheQuery) {
  EXPECT_EQ(url_file_name("https://h.example/a/help.txt"), "help.txt");
  // The query is cut first, so the slash inside it does not move the last component.
  EXPECT_EQ(url_file_name("https://h.example/announcements.txt?cb=1.2/3"), "announcements.txt");
  // A URL with no path gives an empty name.
  EXPECT_EQ(url_file_name("https://h.example"), "");
}

// Each case pairs a text with the sections, title then trimmed body, that it must yield.
TEST(ParseHelpSections, FollowsEveryRuleOfTheFormat) {
  using S = std::vector<HelpSection>;
  const struct {
    const char* name;
    std::string text;
    S expected;
  } cases[] = {
      {"empty", "", {}},
      {"only blank", "  \n\t\n", {}},
      {"no headings: one untitled section, trimmed",
       "\n  Just some text\nline two  \n",
       {{"", "Just some text\nline two"}}},
      {"text before the first heading is dropped", "preamble\n== A ==\nbody a", {{"A", "body a"}}},
      {"bodies trimmed, inner lines kept",
       "== A ==\n\n  first\n\n  second \n\n== B ==\nb",
       {{"A", "first\n\n  second"}, {"B", "b"}}},
      {"four equals signs: empty title", "====\nbody", {{"", "body"}}},
      {"three equals signs is text", "== A ==\n===\n", {{"A", "==="}}},
      {"blanks around the heading and title", "   ==  Spaced Title   ==  \nx", {{"Spaced Title", "x"}}},
      {"a heading needs both ends",
       "== A ==\n== not closed\nnot open ==",
       {{"A", "== not closed\nnot open =="}}},
      {"duplicates kept in order", "== A ==\n1\n== A ==\n2", {{"A", "1"}, {"A", "2"}}},
      {"heading with no body", "== A ==\n== B ==\nb", {{"A", ""}, {"B", "b"}}},
      {"CR LF line ends", "== A ==\r\nx\r\ny\r\n", {{"A", "x\ny"}}},
      {"inner equals signs stay in the title", "==a==b==\nx", {{"a==b", "x"}}},
  };
  // The case name is printed with any mismatch.
  for (const auto& c : cases) EXPECT_EQ(parse_help_sections(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace hb::updater
