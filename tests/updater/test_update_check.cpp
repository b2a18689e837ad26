// The update check: the configuration store, the manifest request and its
// answers per channel, version comparison, the manual check's pop-ups and the
// channel handler.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <fstream>
#include <sstream>

#include "ledger/paths.h"
#include "ledger/version.h"
#include "shell/handlers/updates.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/temp_ledger.h"
#include "updater/check.h"
#include "updater/config_store.h"
#include "updater/fake_platform.h"
#include "updater/http.h"
#include "updater/prompts.h"
#include "updater/test_server.h"

namespace hb::updater {
namespace {

namespace fs = std::filesystem;
using test::TestServer;

// Reads the whole file in binary mode, so newlines are compared exactly as written.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ConfigStore : ::testing::Test {
  test::TempHome home;
};

// A store written by other code, with members this code does not know, is kept intact. Saving
// returns the channel that was stored and writes keys in sorted order with a two-space indent and
// a final newline.
TEST_F(ConfigStore, WritesTwoSpaceJsonAndKeepsMembersItDoesNotKnow) {
  fs::create_directories(config_store_path().parent_path());
  std::ofstream(config_store_path()) << R"({"theme": {"dark": true}, "settings": {"font": 12}})";
  EXPECT_EQ(set_update_channel("latest"), "latest");
  EXPECT_EQ(slurp(config_store_path()),
            "{\n  \"settings\": {\n    \"font\": 12,\n    \"update_channel\": \"latest\"\n  },\n"
            "  \"theme\": {\n    \"dark\": true\n  }\n}\n");
  EXPECT_EQ(get_update_channel(), "latest");
}

// Only known channels are honoured. "beta" reads as stable, saving "beta" stores and returns
// stable, and a file that is not JSON also reads as stable.
TEST_F(ConfigStore, UnknownOrUnreadableChannelsReadAsStable) {
  EXPECT_EQ(get_update_channel(), "stable");  // no file
  fs::create_directories(config_store_path().parent_path());
  std::ofstream(config_store_path()) << R"({"settings": {"update_channel": "beta"}})";
  EXPECT_EQ(get_update_channel(), "stable");
  EXPECT_EQ(set_update_channel("beta"), "stable");
  EXPECT_EQ(read_config().value("settings").toObject().value("update_channel").toString(), "stable");
  std::ofstream(config_store_path()) << "{ not json";
  EXPECT_EQ(get_update_channel(), "stable");
}

// The id is 38 characters long: "i-" followed by a 36-character UUID. Index 16 is UUID position
// 14, the version digit after "xxxxxxxx-xxxx-". A second call returns the same id.
TEST_F(ConfigStore, TheInstallIdIsMadeOnceAndKept) {
  const auto id = get_install_id();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 38u);
  EXPECT_TRUE(is_install_id(*id)) << *id;
  EXPECT_EQ(id->substr(0, 2), "i-");
  EXPECT_EQ((*id)[16], '4') << "a version-4 UUID";
  EXPECT_EQ(get_install_id(), id);
  EXPECT_FALSE(is_install_id("i-not-a-uuid"));
}

// When the store cannot be written, get_install_id returns nullopt instead of throwing, while
// set_update_channel throws std::runtime_error.
TEST_F(ConfigStore, AnUnwritableStoreGivesNoIdAndAFailedChannelSave) {
  // A file where the configuration folder should be.
  fs::create_directories(paths::config_dir().parent_path());
  std::ofstream(paths::config_dir()) << "in the way";
  EXPECT_EQ(get_install_id(), std::nullopt);
  EXPECT_THROW((void)set_update_channel("latest"), std::runtime_error);
}

TEST(IsNewer, ComparesFourWholeNumbers) {
  const struct {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"0.1.0.46", "0.1.0.45", true}, {"0.1.0.45", "0.1.0.45", false}, {"1.2", "1.2.0.0", false},
      {"1.2.0.1", "1.2", true},       {"1.2.3-beta", "1.2.3", false},  {"1.2.4+build7", "1.2.3", true},
      {"1.10", "1.9", true},          {"1.x.5", "1.0.4", true},        {"1.2.3.4.9", "1.2.3.4", false},
      {"", "0.0.0.1", false},         {"0.1.1", "0.1.0.45", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
  EXPECT_TRUE(is_newer("9999.0.0.1")) << "against this build";
  EXPECT_FALSE(is_newer(APP_VERSION));
}

// The _ value is the given time. The id is percent-encoded, so "/" becomes %2F, space becomes %20
// and "+" becomes %2B, while ~ . _ and - stay as they are.
TEST(VersionUrl, CarriesTheTimeAndThePercentEncodedId) {
  EXPECT_EQ(version_url("https://u.example", 1700000000, std::nullopt),
            "https://u.example/version.json?_=1700000000");
  EXPECT_EQ(version_url("https://u.example", 5, std::string("i-a/b c+d~e.f_g")),
            "https://u.example/version.json?_=5&i=i-a%2Fb%20c%2Bd~e.f_g");
}

struct ManifestTest : ::testing::Test {
  test::TempHome home;
  TestServer server{TestServer::Mode::https_good};
  ScopedClientConfig trust{[] {
    ClientConfig c;
    c.extra_ca_pem = {test::test_certificates().ca_pem};
    c.manifest_timeout = std::chrono::milliseconds(2000);
    return c;
  }()};
  std::string base = server.url("");

  // Routed by path: the query changes every second.
  void serve(const std::string& json) { server.route("/version.json", {.body = json}); }
  // Checks always ask for the linux asset.
  CheckResult check(const std::string& channel, const std::string& current = APP_VERSION) {
    return check_for_update(base, current, channel, "linux");
  }
};

// A release newer than this build, whatever this build's version.
const std::string NEWER = "9999.0.0.1";
// This manifest has no channels member, so every channel resolves to its top-level entry.
const std::string LEGACY = R"({"latest": ")" + NEWER + R"(", "release_notes": "top notes",
  "assets": {"linux": {"url": "https://h/a", "size": 10, "sha256": "ab"}}})";
const std::string CHANNELS_JSON =
    R"({"latest": "0.0.0.1", "mandatory": true, "release_notes": "top notes",
  "assets": {"linux": {"url": "https://h/top", "size": 1, "sha256": "00"}},
  "channels": {"stable": {"latest": ")" +
    std::string(APP_VERSION) +
    R"(", "assets": {"linux": {"url": "https://h/s", "size": 2, "sha256": "01"}}},
               "beta": null,
               "nightly": {"latest": "0.2", "release_notes": "", "assets": {"windows": {"url": "https://h/w"}}}}})";

TEST_F(ManifestTest, ChannelsResolveAsTheManifestSays) {
  serve(LEGACY);
  CheckResult r = check("stable");
  EXPECT_TRUE(r.available);
  EXPECT_EQ(r.latest, NEWER);
  EXPECT_EQ(r.notes, "top notes");
  EXPECT_EQ(r.asset_url, "https://h/a");
  EXPECT_EQ(r.asset_size, 10);
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.channel, "stable");

  serve(CHANNELS_JSON);
  r = check("stable");  // at our version: up to date
  EXPECT_FALSE(r.available);
  EXPECT_EQ(r.latest, APP_VERSION);
  // mandatory comes from the top level even when the stable entry supplies the version and asset.
  EXPECT_TRUE(r.mandatory);
  EXPECT_EQ(r.asset_url, "https://h/s");

  r = check("latest");  // no "latest" entry: the top level, channel reported as latest
  EXPECT_EQ(r.channel, "latest");
  EXPECT_EQ(r.latest, "0.0.0.1");
  EXPECT_EQ(r.notes, "top notes");

  // A null channel entry yields no version and no asset, but the requested channel name is kept.
  const Resolved null_entry = resolve_channel(
      QJsonDocument::fromJson(QByteArray::fromStdString(CHANNELS_JSON)).object(), "beta", "linux");
  EXPECT_EQ(null_entry.version, std::nullopt);
  EXPECT_EQ(null_entry.asset.has_value(), false);
  EXPECT_EQ(null_entry.channel, "beta");

  r = check("nightly");  // newer, but nothing for this platform; empty entry notes fall back
  EXPECT_FALSE(r.available);
  EXPECT_EQ(r.error, "No asset for platform 'linux'.");
  EXPECT_EQ(r.notes, "top notes");
  // An empty channel name resolves as stable.
  EXPECT_EQ(resolve_channel({}, "", "linux").channel, "stable");
}

TEST_F(ManifestTest, TheRequestCarriesTheSameInstallIdEveryTime) {
  serve(LEGACY);
  (void)check("stable");
  (void)check("stable");
  // Each check makes exactly one request, and both requests end with the same persisted install
  // id.
  ASSERT_EQ(server.targets.size(), 2u);
  const std::string id = *get_install_id();
  for (const auto& target : server.targets) {
    EXPECT_TRUE(target.starts_with("/version.json?_=")) << target;
    EXPECT_TRUE(target.ends_with("&i=" + id)) << target;
  }
  EXPECT_EQ(server.user_agents[0], "Hearthbook/" + std::string(APP_VERSION));
}

TEST_F(ManifestTest, FailuresBecomeErrorTexts) {
  // No /version.json route is set up yet, so the server answers 404.
  EXPECT_EQ(check_for_update(base, APP_VERSION, "stable").error,
            "Update server returned HTTP 404 for version.json");
  const struct {
    const char* body;
    const char* starts;
  } cases[] = {{"{not json", "Could not reach update server: bad JSON"},
               {"[1, 2]", "Could not reach update server: the manifest is not a JSON object"},
               {"{\"latest\": \"\xff\"}", "Could not reach update server: the answer is not UTF-8"}};
  for (const auto& c : cases) {
    serve(c.body);
    const CheckResult r = check("stable");
    ASSERT_TRUE(r.error) << c.body;
    EXPECT_TRUE(r.error->starts_with(c.starts)) << *r.error;
    EXPECT_FALSE(r.available);
    EXPECT_EQ(r.latest, std::nullopt);
  }
  // A port with nothing listening still produces an error text instead of an exception.
  const Manifest down = fetch_version_info(test::closed_port_url(""));
  ASSERT_TRUE(down.error);
  EXPECT_TRUE(down.error->starts_with("Could not reach update server: ")) << *down.error;
}

TEST_F(ManifestTest, TheManualCheckSaysUpToDateOffersOrReportsTheFailure) {
  setenv("HEARTHBOOK_UPDATE_SERVER", base.c_str(), 1);
  test::PopupRecorder popups;

  serve(CHANNELS_JSON);
  check_for_updates();
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].title, "Update check");
  EXPECT_EQ(popups.shown[0].message,
            "You're up to date!\n\nHearthbook " + std::string(APP_VERSION) + " is the newest release.");

  serve(LEGACY);
  // Recorded answers are given in order; this one declines the offer that follows.
  popups.answer_cancel();  // Later
  check_for_updates();
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[1].title, "Hearthbook " + NEWER + " is available");
  EXPECT_EQ(popups.shown[1].message,
            "A newer version of Hearthbook (" + NEWER + ") is available.\n\ntop notes");
  EXPECT_EQ(popups.shown[1].ok_text, "Update Now");
  EXPECT_EQ(popups.shown[1].cancel_text, "Later");
  EXPECT_TRUE(popups.shown[1].keep_on_top);

  // Pointing the server at /missing makes /version.json answer 404, which is quoted in the failure
  // pop-up.
  setenv("HEARTHBOOK_UPDATE_SERVER", (base + "/missing").c_str(), 1);
  check_for_updates();
  ASSERT_EQ(popups.shown.size(), 3u);
  EXPECT_EQ(popups.shown[2].message,
            "Could not reach the update server.\n\nThe update check failed with:\n"
            "  Update server returned HTTP 404 for version.json");
  unsetenv("HEARTHBOOK_UPDATE_SERVER");
  EXPECT_EQ(offer_title("2.0", true), "Update required — Hearthbook 2.0");
}

TEST_F(ManifestTest, TheStartUpCheckOffersTheUpdateThenInstallationAndADevelopmentBuildSkipsIt) {
  setenv("HEARTHBOOK_UPDATE_SERVER", base.c_str(), 1);
  serve(R"({"latest": ")" + NEWER +
        R"(", "assets": {"linux": {"url": "https://h/a", "size": 1, "sha256": "00"}}})");
  {
    test::FakePlatform dev(System::Linux, /*release=*/false);
    test::PopupRecorder popups;
    // A development build makes no request and shows nothing.
    startup_update_check();
    EXPECT_TRUE(popups.shown.empty());
    EXPECT_TRUE(server.targets.empty()) << "a development build never asks";
  }
  test::FakePlatform release;
  test::PopupRecorder popups;
  // Two answers are needed: one for the update offer and one for the install prompt that follows,
  // since a portable copy is running.
  popups.answer_cancel();  // Later
  popups.answer_cancel();  // Later
  startup_update_check();
  unsetenv("HEARTHBOOK_UPDATE_SERVER");
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[0].message,
            "A newer version of Hearthbook (" + NEWER +
                ") is available.\n\n"
                "Click 'Update Now' to download and install it (the app will restart after).");
  EXPECT_EQ(popups.shown[1].title, "Hearthbook — Not installed");
  EXPECT_EQ(popups.shown[1].ok_text, "Install");
  EXPECT_TRUE(popups.shown[1].message.starts_with("Hearthbook is running from a portable copy.\n\n"));
}

TEST_F(ConfigStore, SavingTheChannelLeavesANote) {
  shell::UiState state;
  const struct {
    const char* chosen;
    const char* note;
  } cases[] = {
      {"latest",
       "Update channel saved: latest — you will be offered every build, including fixes not yet promoted to "
       "stable."},
      {"stable",
       "Update channel saved: stable — you will be offered public releases only — this lags the newest "
       "release on "
       "purpose."},
      {"beta", "Could not read the channel dropdown — nothing changed."},
  };
  for (const auto& c : cases) {
    // Every choice returns navigation to SETTINGS and leaves a note. An unknown value changes
    // nothing, so the stored channel ends as stable.
    const auto outcome = shell::save_update_channel({{"-UPDATE-CHANNEL-", std::string(c.chosen)}}, state);
    EXPECT_EQ(outcome, shell::Outcome::nav("SETTINGS"));
    EXPECT_EQ(state.text("channel_note"), c.note);
  }
  EXPECT_EQ(get_update_channel(), "stable");
}

}  // namespace
}  // namespace hb::updater
