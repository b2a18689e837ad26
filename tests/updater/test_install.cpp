// Installing a portable copy, its shortcuts, the "/install" hand-off, and the
// Windows and macOS decisions through an injected platform record.
#include <gtest/gtest.h>

#include <regex>

#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "updater/fake_platform.h"
#include "updater/install.h"
#include "updater/prompts.h"

namespace hb::updater {
namespace {

namespace fs = std::filesystem;
using test::FakePlatform;
using test::read_file;
using test::write_file;

// Keeps only the permission bits (fs::perms::mask) of what p resolves to, since fs::status follows
// links, so results compare directly with MODE_0755.
fs::perms mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }
// rwxr-xr-x: everything for the owner, read and execute for group and others.
constexpr fs::perms MODE_0755 = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

// Each block builds its own FakePlatform for one system and checks the path install_exe_path()
// gives under it.
TEST(InstallPaths, FollowEachSystem) {
  {
    FakePlatform p(System::Linux);
    EXPECT_EQ(install_exe_path(), p.home / ".local/bin/Hearthbook/Hearthbook");
  }
  {
    FakePlatform p(System::MacOS);
    EXPECT_EQ(install_exe_path(), p.home / "Library/Application Support/Hearthbook/Hearthbook");
  }
  {
    FakePlatform p(System::Windows);
    // On Windows the install folder comes from LOCALAPPDATA; set to empty below, it falls back to
    // Hearthbook under the home.
    p.env["LOCALAPPDATA"] = (p.dir / "Local").string();
    EXPECT_EQ(install_exe_path(), p.dir / "Local" / "Hearthbook" / "Hearthbook.exe");
    p.env["LOCALAPPDATA"] = "";
    EXPECT_EQ(install_dir(), p.home / "Hearthbook");
  }
}

// A release build counts as installed only once its running path equals install_exe_path(); a
// non-release build at that same path still does not.
TEST(IsInstalled, OnlyAReleaseBuildRunningAsTheInstalledPath) {
  FakePlatform p;
  EXPECT_FALSE(is_installed());
  p.running = install_exe_path();
  EXPECT_TRUE(is_installed());
  FakePlatform dev(System::Linux, /*release=*/false);
  dev.running = install_exe_path();
  EXPECT_FALSE(is_installed());
}

// A downloaded copy is offered an install; a CMakeCache.txt beside it marks a build folder and
// stops the offer, and the copy at install_exe_path() gets none either.
TEST(OfferInstall, NeitherTheInstalledCopyNorOneRunningFromItsBuildFolder) {
  FakePlatform p;
  EXPECT_TRUE(offer_install()) << "a downloaded copy";
  write_file(p.portable_dir / "CMakeCache.txt", "# CMake cache");
  EXPECT_TRUE(running_from_build_folder());
  EXPECT_FALSE(offer_install()) << "a developer's build";
  fs::remove(p.portable_dir / "CMakeCache.txt");
  p.running = install_exe_path();
  EXPECT_FALSE(offer_install()) << "already installed";
}

TEST(InstallApp, APortableCopyMovesInWithItsLinkMenuEntryAndIcon) {
  FakePlatform p;
  write_file(p.running, "portable build");
  const InstallResult r = install_app();
  ASSERT_TRUE(r.ok) << r.error.value_or("");
  // The default FakePlatform is Linux, so the target lies under ~/.local/bin.
  const fs::path target = p.home / ".local/bin/Hearthbook/Hearthbook";
  EXPECT_EQ(r.target, target);
  EXPECT_EQ(read_file(target), "portable build");
  // The installed program and, below, the menu entry both end up rwxr-xr-x.
  EXPECT_EQ(mode(target), MODE_0755);
  // The portable file is gone; a link named Hearthbook points at the installed copy.
  ASSERT_TRUE(fs::is_symlink(p.portable_dir / "Hearthbook"));
  EXPECT_EQ(fs::read_symlink(p.portable_dir / "Hearthbook"), target);

  const fs::path entry = p.home / ".local/share/applications/hearthbook.desktop";
  EXPECT_EQ(r.shortcut, entry);
  // Exec holds the quoted program path and Icon the hearthbook.png written into the install
  // folder.
  EXPECT_EQ(read_file(entry), "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Hearthbook\nExec=\"" +
                                  target.string() +
                                  "\"\nIcon=" + (target.parent_path() / "hearthbook.png").string() +
                                  "\nCategories=Office;Finance;\nTerminal=false\n");
  EXPECT_EQ(mode(entry), MODE_0755);
  EXPECT_TRUE(fs::exists(target.parent_path() / "hearthbook.png"));
  // Exactly one external command runs: gio marks the menu entry as trusted.
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.commands[0],
            (std::vector<std::string>{"gio", "set", entry.string(), "metadata::trusted", "true"}));

  // A second install replaces the menu entry but keeps the icon already there.
  write_file(target.parent_path() / "hearthbook.png", "my own icon");
  fs::remove(p.running);  // a new download takes the link's place
  write_file(p.running, "newer portable build");
  ASSERT_TRUE(install_app().ok);
  // The user's icon survives while the program itself is replaced by the newer build.
  EXPECT_EQ(read_file(target.parent_path() / "hearthbook.png"), "my own icon");
  EXPECT_EQ(read_file(target), "newer portable build");
}

TEST(InstallApp, AMissingSourceIsANoOpWhenInstalledAndAnErrorOtherwise) {
  FakePlatform p;
  InstallResult r = install_app();
  EXPECT_FALSE(r.ok);
  // The error follows the "[Errno 2] ...: 'path'" form with the running path quoted.
  EXPECT_EQ(r.error, "[Errno 2] No such file or directory: '" + p.running.string() + "'");
  write_file(install_exe_path(), "installed");
  // Once an installed copy exists, a missing source is no error and the installed file stays as it
  // was.
  r = install_app();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(read_file(install_exe_path()), "installed");
}

// A non-release build refuses both ways: install_app returns INSTALL_REFUSED, and
// _install_and_restart returns false after one error popup, leaving the running file in place.
TEST(InstallApp, ADevelopmentBuildRefuses) {
  FakePlatform p(System::Linux, /*release=*/false);
  write_file(p.running, "dev build");
  EXPECT_EQ(install_app().error, INSTALL_REFUSED);
  test::PopupRecorder popups;
  EXPECT_FALSE(_install_and_restart());
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_EQ(popups.shown[0].message, std::string("Install failed:\n") + INSTALL_REFUSED);
  EXPECT_TRUE(fs::exists(p.running));
}

TEST(InstallAndRestart, StartsTheInstalledCopyAndEnds) {
  FakePlatform p;
  write_file(p.running, "portable");
  test::PopupRecorder popups;
  // On success the process ends with status 0, seen here as test::Exited, so reaching FAIL means
  // it did not end.
  try {
    (void)_install_and_restart();
    FAIL() << "the process should have ended";
  } catch (const test::Exited& e) {
    EXPECT_EQ(e.status, 0);
  }
  // The "Install complete" popup is shown, then the installed exe is started exactly once.
  EXPECT_EQ(popups.shown.at(0).title, "Install complete");
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(p.started[0].first, install_exe_path());
}

TEST(HeadlessInstall, EveryCopyAttemptFailingLogs14RetriesAndExits1) {
  FakePlatform p;
  write_file(p.running, "staged");
  // A file where the install folder's parent should be: every copy fails.
  write_file(p.home / ".local" / "bin", "in the way");
  EXPECT_EQ(_headless_install(), 1);
  const auto log = p.log();
  int retries = 0;
  // Fifteen attempts give fourteen "copy attempt" lines, because the last failure is logged as
  // "failed to copy" instead of as a retry.
  for (const auto& line : log) retries += line.starts_with("install_app: copy attempt ");
  EXPECT_EQ(retries, 14);
  // Log layout: entry 0 is the killed_others count, entries 1 to 14 the retries with a 2.0 s
  // delay, 15 the final copy failure and 16 the /install summary.
  EXPECT_TRUE(std::regex_search(
      log.at(1), std::regex("^install_app: copy attempt 1/15 failed \\(.+\\) — retrying in 2\\.0s$")))
      << log.at(1);
  EXPECT_TRUE(log.at(15).starts_with("install_app: failed to copy ")) << log.at(15);
  EXPECT_TRUE(log.at(16).starts_with("/install: install failed: ")) << log.at(16);
  EXPECT_EQ(log.at(0), "/install: killed_others=0");
  // One wait after ending other copies, then one between each attempt.
  EXPECT_EQ(p.sleeps, (std::vector<double>(15, 2.0)));
  // A failed install relaunches nothing.
  EXPECT_TRUE(p.started.empty());
}

// The running program is a staged copy in the temporary folder; installing it and relaunching ends
// the process.
TEST(HeadlessInstall, InstallsFromTheStagedCopyAndRelaunches) {
  FakePlatform p;
  p.running = p.temp / "Hearthbook-update-1-2";
  write_file(p.running, "new build");
  EXPECT_THROW((void)_headless_install(), test::Exited);
  EXPECT_EQ(read_file(install_exe_path()), "new build");
  EXPECT_FALSE(fs::exists(p.temp / "Hearthbook"));  // no link left in the temporary folder
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(p.started[0].first, install_exe_path());
}

// Running from a temporary copy, kill_other_instances runs taskkill on Hearthbook.exe, logs its
// return code and returns 1.
TEST(WindowsDecisions, OtherCopiesAreEndedUnlessThisIsTheInstalledExe) {
  FakePlatform p(System::Windows);
  p.env["LOCALAPPDATA"] = (p.dir / "Local").string();
  p.running = p.temp / "Hearthbook-update-42-1700000000000.exe";
  p.command_rc = 0;
  EXPECT_EQ(kill_other_instances(), 1);
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.commands[0], (std::vector<std::string>{"taskkill", "/F", "/IM", "Hearthbook.exe"}));
  EXPECT_EQ(p.log().back(), "kill_other_instances: taskkill /F /IM Hearthbook.exe rc=0");

  // The running file name matches the installed exe without regard to case, even from another
  // folder, so no taskkill runs and 0 is returned.
  p.running = p.dir / "elsewhere" / "HEARTHBOOK.EXE";
  EXPECT_EQ(kill_other_instances(), 0);
  EXPECT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.log().back(), "kill_other_instances: this process IS the installed exe; skipping");

  // On Linux no other copy is ended and no command is run.
  FakePlatform linux_p;
  EXPECT_EQ(kill_other_instances(), 0);
  EXPECT_TRUE(linux_p.commands.empty());
}

TEST(WindowsDecisions, TheShortcutIsAShellLinkToTheInstalledExe) {
  FakePlatform p(System::Windows);
  p.env["LOCALAPPDATA"] = (p.dir / "Local").string();
  const fs::path exe = install_exe_path();
  // The link is Hearthbook.lnk in the given folder, recorded as the link, the exe, the exe's
  // folder and the exe again.
  const auto link = _create_shortcut_in_dir(exe, p.dir / "Desktop");
  EXPECT_EQ(link, p.dir / "Desktop" / "Hearthbook.lnk");
  ASSERT_EQ(p.shell_links.size(), 1u);
  EXPECT_EQ(p.shell_links[0],
            (std::vector<fs::path>{p.dir / "Desktop" / "Hearthbook.lnk", exe, exe.parent_path(), exe}));
}

TEST(UpdateLog, LinesCarryAMicrosecondTimeStamp) {
  FakePlatform p;
  _update_log("hello");
  const std::string line = read_file(p.log_path());
  // Date and time to the microsecond, two blanks, then the message and a newline.
  EXPECT_TRUE(
      std::regex_match(line, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}  hello\n")))
      << line;
}

}  // namespace
}  // namespace hb::updater
