// "Update Now": the download verified against the manifest and swapped in for
// the installed executable, against a local HTTPS server with a test authority.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <regex>

#include "ledger/version.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "updater/config_store.h"
#include "updater/fake_platform.h"
#include "updater/http.h"
#include "updater/install.h"
#include "updater/prompts.h"
#include "updater/swap.h"
#include "updater/test_server.h"

namespace hb::updater {
namespace {

namespace fs = std::filesystem;
using test::FakePlatform;
using test::read_file;
using test::write_file;

// Hashes the raw bytes and returns the digest as lower-case hex, 64 characters long. The
// upper-case test converts this result, so the updater is expected to accept a digest in either
// case.
std::string sha256_of(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// Each test gets a fresh temporary home, a fake platform whose home, temp and running paths the
// tests use, an HTTPS server with a good certificate, and a client configuration that trusts that
// server. Members initialize in declaration order, so installed is computed from platform only
// after platform exists.
struct SwapTest : ::testing::Test {
  test::TempHome home;
  FakePlatform platform;
  test::TestServer server{test::TestServer::Mode::https_good};
  // The only change from a default ClientConfig is the test certificate authority, so requests to
  // the local HTTPS server verify.
  ScopedClientConfig trust{[] {
    ClientConfig c;
    c.extra_ca_pem = {test::test_certificates().ca_pem};
    return c;
  }()};
  // The build is 300009 bytes in all. Its real size and digest are what publish advertises in the
  // cases meant to succeed.
  const std::string build = std::string(300000, 'N') + "new build";
  fs::path installed = platform.home / ".local/bin/Hearthbook/Hearthbook";

  void publish(std::int64_t size, const std::string& sha256, bool with_sha = true) {
    // The route includes the install id in its query. A download that does not append "&i=<id>" to
    // the manifest URL, as download_url does, finds no body here.
    server.route("/Hearthbook-linux?v=46&i=" + *get_install_id(), {.body = build});
    // For example, a size of 300009 and digest d give {"url": "<server>/Hearthbook-linux?v=46",
    // "size": 300009, "sha256": "d"}.
    std::string asset =
        "{\"url\": \"" + server.url("/Hearthbook-linux?v=46") + "\", \"size\": " + std::to_string(size);
    if (with_sha) asset += ", \"sha256\": \"" + sha256 + "\"";
    asset += "}";
    server.route("/version.json",
                 {.body = "{\"latest\": \"0.1.0.46\", \"assets\": {\"linux\": " + asset + "}}"});
  }
  // Staging folders left in the temporary folder.
  int staging_folders() const {
    int n = 0;
    // Counts entries in the fake temp folder whose names begin with hb_update_; the bool adds 0 or
    // 1. The tests expect 0 after success, refusal, cancellation and a failed swap alike.
    for (const auto& e : fs::directory_iterator(platform.temp))
      n += e.path().filename().string().starts_with("hb_update_");
    return n;
  }
};

// The id is added with "?" when the URL has no query and with "&" when it already has one. A
// missing id leaves the URL unchanged.
TEST(DownloadUrl, AddsTheInstallIdAsAQueryValue) {
  EXPECT_EQ(download_url("https://h/a.bin", std::string("i-1")), "https://h/a.bin?i=i-1");
  EXPECT_EQ(download_url("https://h/a.bin?x=1", std::string("i-1")), "https://h/a.bin?x=1&i=i-1");
  EXPECT_EQ(download_url("https://h/a.bin", std::nullopt), "https://h/a.bin");
}

TEST_F(SwapTest, AVerifiedDownloadReplacesTheInstalledExecutableAndCleansUp) {
  publish(static_cast<std::int64_t>(build.size()), sha256_of(build));  // lower case
  write_file(installed, "old build");
  // The running file is a separate portable copy. The swap targets the install path, and the later
  // check proves the running copy stays untouched.
  write_file(platform.running, "portable copy");
  // These names resemble leftovers of earlier swaps and are all expected to be cleaned away.
  // hearthbook.png matches none of them and must survive.
  for (const char* leftover : {"Hearthbook.bak-1", "hb_ready_2.flag", "x.new", "Hearthbook.new-3",
                               "hearthbook-swap.bat", "a.swaplog.txt", "b.swapfail.txt"}) {
    write_file(installed.parent_path() / leftover, "junk");
  }
  write_file(installed.parent_path() / "hearthbook.png", "icon");

  // Given the server's base URL, this reads /version.json, downloads the asset, verifies it and
  // returns the staged file's path.
  const DownloadResult d = prepare_update(server.url(""));
  ASSERT_TRUE(d.ok) << d.error.value_or("");
  EXPECT_EQ(d.latest, "0.1.0.46");
  EXPECT_EQ(read_file(*d.temp_path), build);
  EXPECT_EQ(d.temp_path->filename(), "Hearthbook_new");

  // On Linux the swap happens in place, so deferred stays empty. The Windows test shows the
  // deferred case instead.
  const SwapResult s = apply_update(*d.temp_path);
  EXPECT_TRUE(s.ok && s.swapped);
  EXPECT_EQ(s.target, installed);
  EXPECT_EQ(s.deferred, std::nullopt);
  EXPECT_EQ(read_file(installed), build);
  // The new executable must end up with mode 0755.
  EXPECT_EQ(fs::status(installed).permissions() & fs::perms::mask,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
  EXPECT_EQ(read_file(platform.running), "portable copy");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(installed.parent_path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // Only the new executable and the icon remain, so no backup or staging file is left beside the
  // program.
  EXPECT_EQ(left, (std::vector<std::string>{"Hearthbook", "hearthbook.png"}));
  EXPECT_EQ(staging_folders(), 0);
  // The log lines are matched word for word, so rewording either message breaks this test.
  const auto log = platform.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "apply_update: swap done"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "_cleanup_install_dir: removed x.new"), log.end());
}

TEST_F(SwapTest, AWrongSizeDigestOrNoDigestIsRefusedAndChangesNothing) {
  const std::int64_t size = static_cast<std::int64_t>(build.size());
  // Each case changes one thing: the size is off by one in either direction, the digest is wrong,
  // or the sha256 key is missing.
  const struct {
    const char* name;
    std::int64_t size;
    std::string sha;
    bool with_sha;
  } cases[] = {
      {"short size", size - 1, sha256_of(build), true},
      {"long size", size + 1, sha256_of(build), true},
      {"digest", size, sha256_of("other"), true},
      {"no digest", size, "", false},
  };
  write_file(installed, "old build");
  for (const auto& c : cases) {
    publish(c.size, c.sha, c.with_sha);
    const DownloadResult d = prepare_update(server.url(""));
    EXPECT_FALSE(d.ok) << c.name;
    // All four cases give the same generic error. The missing-digest case can only be told apart
    // by the log line checked after the loop.
    EXPECT_EQ(d.error, "Download failed.") << c.name;
    EXPECT_EQ(read_file(installed), "old build") << c.name;
    EXPECT_EQ(staging_folders(), 0) << c.name;
  }
  const auto log = platform.log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "prepare_update: the manifest's asset has no size or sha256; refused"),
            log.end());
}

TEST_F(SwapTest, UpdateNowReportsAFailedDownload) {
  publish(static_cast<std::int64_t>(build.size()), sha256_of("other"));
  // The prompt finds the update server through this variable. It is unset afterwards so later
  // tests do not see it.
  setenv("HEARTHBOOK_UPDATE_SERVER", server.url("").c_str(), 1);
  test::PopupRecorder popups;
  startup_update_check_prompt("0.1.0.46");
  unsetenv("HEARTHBOOK_UPDATE_SERVER");
  // Only one pop-up is recorded, which is the failure report carrying the download error.
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].title, "Update failed");
  EXPECT_EQ(popups.shown[0].message, "Update could not be applied:\nDownload failed.");
}

TEST_F(SwapTest, UpdateNowSwapsAndEndsTheProcessWithUpperCaseDigests) {
  std::string upper = sha256_of(build);
  // The cast to unsigned char keeps std::toupper defined for every byte value.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  publish(static_cast<std::int64_t>(build.size()), upper);
  setenv("HEARTHBOOK_UPDATE_SERVER", server.url("").c_str(), 1);
  test::PopupRecorder popups;
  // On success the process is ended, which the fake platform surfaces as a thrown test::Exited.
  EXPECT_THROW(startup_update_check_prompt("0.1.0.46"), test::Exited);
  unsetenv("HEARTHBOOK_UPDATE_SERVER");
  EXPECT_EQ(read_file(installed), build);
  EXPECT_EQ(popups.shown.at(0).message, "Update installed. Please restart Hearthbook.");
}

// Reported as "Read-only file system" on a real machine; here a folder holds
// the installed program's name, which no rename can replace either.
TEST_F(SwapTest, ASwapThatCannotWriteSaysSoRemovesTheDownloadAndKeepsRunning) {
  publish(static_cast<std::int64_t>(build.size()), sha256_of(build));
  // A directory now stands at the executable's path, so writing or renaming the new build over it
  // cannot succeed.
  fs::create_directories(installed);
  setenv("HEARTHBOOK_UPDATE_SERVER", server.url("").c_str(), 1);
  test::PopupRecorder popups;
  EXPECT_NO_THROW(startup_update_check_prompt("0.1.0.46"));  // the fake exit would throw
  unsetenv("HEARTHBOOK_UPDATE_SERVER");
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_EQ(popups.shown[0].title, "Update failed");
  EXPECT_TRUE(popups.shown[0].message.starts_with("The update could not be installed:\n"));
  EXPECT_TRUE(popups.shown[0].message.ends_with("\n\nHearthbook keeps running as it is."));
  EXPECT_EQ(staging_folders(), 0);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(installed.parent_path()))
    left.push_back(e.path().filename().string());
  // Only the blocking directory remains, so no backup or downloaded copy is left behind after the
  // failure.
  EXPECT_EQ(left, std::vector<std::string>{"Hearthbook"});
}

TEST_F(SwapTest, ADownloadCanBeCancelledAndLeavesNothing) {
  publish(static_cast<std::int64_t>(build.size()), sha256_of(build));
  std::vector<std::int64_t> totals;
  // The callback receives the bytes done and the total, and returning false cancels the download.
  // The first reported total equals the build's size.
  const DownloadResult d = prepare_update(server.url(""), [&](std::int64_t, std::int64_t total) {
    totals.push_back(total);
    return false;
  });
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.cancelled);
  EXPECT_EQ(d.error, "Download cancelled.");
  ASSERT_FALSE(totals.empty());
  EXPECT_EQ(totals[0], static_cast<std::int64_t>(build.size()));
  EXPECT_EQ(staging_folders(), 0);
}

// The offer was made on one manifest; Update Now reads it again, and a build
// no newer than this one is never fetched.
TEST_F(SwapTest, AnOlderBuildOfferedAtUpdateTimeIsRefusedUnfetched) {
  // Both an older version and one equal to this build are refused, so equality counts as not
  // newer.
  for (const char* offered : {"0.1.0.44", APP_VERSION}) {
    server.route("/version.json", {.body = std::string("{\"latest\": \"") + offered +
                                           "\", \"assets\": {\"linux\": {\"url\": \"" + server.url("/old") +
                                           "\", \"size\": 3, \"sha256\": \"00\"}}}"});
    const DownloadResult d = prepare_update(server.url(""));
    EXPECT_FALSE(d.ok) << offered;
    EXPECT_EQ(d.error, std::string("The update server now offers version ") + offered +
                           ", which is not newer than this one (" + APP_VERSION +
                           "); nothing was downloaded.");
  }
  for (const auto& target : server.targets) EXPECT_FALSE(target.starts_with("/old")) << target;
  EXPECT_EQ(staging_folders(), 0);
}

TEST_F(SwapTest, ADevelopmentBuildRefusesTheSwap) {
  // This fake platform is built as a development build rather than a release build.
  FakePlatform dev(System::Linux, /*release=*/false);
  publish(static_cast<std::int64_t>(build.size()), sha256_of(build));
  setenv("HEARTHBOOK_UPDATE_SERVER", server.url("").c_str(), 1);
  test::PopupRecorder popups;
  startup_update_check_prompt("0.1.0.46");
  unsetenv("HEARTHBOOK_UPDATE_SERVER");
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].title, "Hearthbook 0.1.0.46 available");
  EXPECT_TRUE(popups.shown[0].message.starts_with("Update cannot be applied while running from source.\n"));
  EXPECT_TRUE(popups.shown[0].message.ends_with("(Release builds support one-click auto-update.)"));
  // Nothing was written at the development platform's install path.
  EXPECT_FALSE(fs::exists(dev.home / ".local/bin/Hearthbook/Hearthbook"));
  // In a development build, apply_update throws UpdateRefused instead of returning a SwapResult.
  EXPECT_THROW((void)apply_update(dev.temp / "x"), UpdateRefused);
}

// On Windows the file is not swapped in place. It is copied into temp as
// Hearthbook-update-<n>-<n>.exe and started with /install, and the staging folder is removed. The
// target lies under LOCALAPPDATA.
TEST_F(SwapTest, OnWindowsTheStagedCopyIsStartedWithInstall) {
  FakePlatform win(System::Windows);
  win.env["LOCALAPPDATA"] = (win.dir / "Local").string();
  const fs::path folder = win.temp / "hb_update_abc";
  write_file(folder / "Hearthbook_new.exe", "windows build");
  const SwapResult s = apply_update(folder / "Hearthbook_new.exe");
  EXPECT_EQ(s.deferred, "windows-handoff");
  EXPECT_EQ(s.target, win.dir / "Local" / "Hearthbook" / "Hearthbook.exe");
  ASSERT_EQ(win.started.size(), 1u);
  const fs::path staged = win.started[0].first;
  EXPECT_EQ(staged.parent_path(), win.temp);
  EXPECT_TRUE(std::regex_match(staged.filename().string(), std::regex("Hearthbook-update-\\d+-\\d+\\.exe")));
  EXPECT_EQ(win.started[0].second, std::vector<std::string>{"/install"});
  EXPECT_EQ(read_file(staged), "windows build");
  EXPECT_FALSE(fs::exists(folder));

  // When the fake start fails, apply_update throws std::runtime_error, and the last log line
  // records the reason.
  win.start_error = "access denied";
  write_file(folder / "Hearthbook_new.exe", "windows build");
  EXPECT_THROW((void)apply_update(folder / "Hearthbook_new.exe"), std::runtime_error);
  EXPECT_EQ(win.log().back(), "apply_update: new-exe /install launch failed: access denied");
}

TEST_F(SwapTest, StagingIsRemovedOnlyStrictlyInsideTheTemporaryFolder) {
  write_file(platform.temp / "loose.bin", "x");
  // A file lying loose in temp is removed, but temp itself is kept.
  remove_staging(platform.temp / "loose.bin");
  EXPECT_FALSE(fs::exists(platform.temp / "loose.bin"));
  EXPECT_TRUE(fs::is_directory(platform.temp));

  write_file(platform.dir / "outside" / "new.bin", "x");
  write_file(platform.dir / "outside" / "keep.txt", "x");
  // Outside temp, only the named file is a candidate for removal, so its sibling keep.txt
  // survives.
  remove_staging(platform.dir / "outside" / "new.bin");
  EXPECT_TRUE(fs::exists(platform.dir / "outside" / "keep.txt"));

  // Inside means a proper descendant by path components. The base itself, a path that climbs out
  // with "..", and a sibling whose name merely shares the base as a string prefix are all
  // rejected.
  EXPECT_TRUE(strictly_inside(platform.temp / "a" / "b", platform.temp));
  EXPECT_FALSE(strictly_inside(platform.temp, platform.temp));
  EXPECT_FALSE(strictly_inside(platform.temp / "..", platform.temp));
  EXPECT_FALSE(strictly_inside(fs::path(platform.temp.string() + "-sibling") / "x", platform.temp));
}

TEST_F(SwapTest, APartialDownloadIsDeleted) {
  server.route("/big", {.body = std::string(200000, 'x')});
  const fs::path dest = platform.temp / "part.bin";
  // With 1000 as the third argument, the same 200000-byte body fails. A failed download, like a
  // 404, leaves no file at dest.
  EXPECT_FALSE(download_file(server.url("/big"), dest, 1000));
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_FALSE(download_file(server.url("/missing"), dest));
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(download_file(server.url("/big"), dest));
  EXPECT_EQ(fs::file_size(dest), 200000u);
}

}  // namespace
}  // namespace hb::updater
