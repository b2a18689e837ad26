// Installing into the homes real machines have: a name with blanks and the
// characters the menu-entry format reserves, a home reached through a link,
// an installed copy that is running, a place that cannot be written; and the
// update log's folder and size.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "support/qt_app.h"
#include "updater/fake_platform.h"
#include "updater/install.h"
#include "updater/platform.h"

extern char** environ;

namespace hb::updater {
namespace {

namespace fs = std::filesystem;
using test::FakePlatform;
using test::read_file;
using test::write_file;

fs::perms mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DesktopEntry, TheProgramPathIsQuotedAndEscapedAsTheFormatRequires) {
  const struct {
    const char* path;
    const char* exec_line;
  } cases[] = {
      {"/home/Ann Lee/.local/bin/Hearthbook/Hearthbook",
       R"(Exec="/home/Ann Lee/.local/bin/Hearthbook/Hearthbook")"},
      {"/h/100%/Hearthbook", R"(Exec="/h/100%%/Hearthbook")"},
      {"/h/$HOME/Hearthbook", R"(Exec="/h/\\$HOME/Hearthbook")"},
      {"/h/`id`/Hearthbook", R"(Exec="/h/\\`id\\`/Hearthbook")"},
      {"/h/say \"hi\"/Hearthbook", R"(Exec="/h/say \\"hi\\"/Hearthbook")"},
      {"/h/back\\slash/Hearthbook", R"(Exec="/h/back\\\\slash/Hearthbook")"},
  };
  for (const auto& c : cases) {
    const std::string entry = desktop_entry(c.path, "/i/hearthbook.png");
    EXPECT_NE(entry.find(std::string("\n") + c.exec_line + "\n"), std::string::npos) << entry;
  }
}

// The menu entry written into a home whose name needs every escape passes the
// format's own checker.
TEST(InstallApp, TheMenuEntryInAHomeWithBlanksAndReservedCharactersIsValid) {
  FakePlatform p(System::Linux, true, "Ann Lee's $HOME 100% `x` \"q\" back\\slash");
  write_file(p.running, "portable build");
  const InstallResult r = install_app();
  ASSERT_TRUE(r.ok) << r.error.value_or("");
  ASSERT_TRUE(r.shortcut);
  // Checked under a plain name: the home's name would need quoting for the shell.
  const fs::path copy = p.dir / "hearthbook.desktop";
  fs::copy_file(*r.shortcut, copy);
  const std::string command =
      "desktop-file-validate " + copy.string() + " > " + (p.dir / "validate.txt").string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(copy) << read_file(p.dir / "validate.txt");
  // The icon comes from inside the program, not from a folder beside it.
  EXPECT_GT(fs::file_size(install_exe_path().parent_path() / "hearthbook.png"), 1000u);
}

TEST(InstallApp, AHomeReachedThroughALinkIsStillTheInstalledCopysHome) {
  FakePlatform p;
  const fs::path real_home = p.dir / "real home";
  fs::rename(p.home, real_home);
  fs::create_directory_symlink(real_home, p.home);
  write_file(p.running, "portable build");
  ASSERT_TRUE(install_app().ok);

  // Started from the menu, the installed copy sees its real path.
  p.running = fs::canonical(install_exe_path());
  EXPECT_TRUE(is_installed());
  const InstallResult again = install_app();
  EXPECT_TRUE(again.ok) << again.error.value_or("");
  EXPECT_EQ(read_file(install_exe_path()), "portable build");
  EXPECT_FALSE(fs::is_symlink(install_exe_path()));
}

TEST(InstallApp, ReplacesAnInstalledCopyThatIsRunning) {
  FakePlatform p;
  const fs::path target = install_exe_path();
  fs::create_directories(target.parent_path());
  fs::copy_file("/bin/sleep", target);
  fs::permissions(target, fs::perms::owner_all);
  pid_t pid = 0;
  std::string program = target.string(), seconds = "30";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  // Until the program runs, its file is not yet busy.
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == target) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  write_file(p.running, "new build");
  const InstallResult r = install_app();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(r.ok) << r.error.value_or("");
  EXPECT_EQ(read_file(target), "new build");
}

TEST(InstallApp, APlaceThatCannotBeWrittenFailsAndLeavesNoPartCopy) {
  FakePlatform p;
  write_file(p.running, "portable build");
  // A folder where the installed program should be: nothing can be put there.
  fs::create_directories(install_exe_path());
  const InstallResult r = install_app();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(read_file(p.running), "portable build");
  EXPECT_EQ(names_in(install_exe_path().parent_path()), std::vector<std::string>{"Hearthbook"});
}

TEST(UpdateLog, ItsFolderIsPrivateEvenWhenAnEarlierVersionLeftItOpen) {
  FakePlatform p;
  const fs::path folder = platform_config_dir(platform());
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  _update_log("hello");
  EXPECT_EQ(mode(folder), fs::perms::owner_all);
}

TEST(UpdateLog, KeepsTheNewestWholeLinesWithinTheCap) {
  FakePlatform p;
  std::string old;
  for (int i = 0; i < 25000; ++i) old += "old line " + std::to_string(i) + std::string(40, '.') + "\n";
  ASSERT_GT(old.size(), UPDATE_LOG_MAX_BYTES);
  write_file(p.log_path(), old.substr(0, UPDATE_LOG_MAX_BYTES - 10));
  _update_log("first past the cap");
  _update_log("newest");

  const std::string kept = read_file(p.log_path());
  EXPECT_LE(kept.size(), UPDATE_LOG_MAX_BYTES);
  EXPECT_GT(kept.size(), UPDATE_LOG_MAX_BYTES / 2);
  const auto lines = p.log();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines.front(), std::regex("old line \\d+\\.{40}"))) << lines.front();
  EXPECT_EQ(lines[lines.size() - 2], "first past the cap");
  EXPECT_EQ(lines.back(), "newest");
  EXPECT_FALSE(fs::exists(p.log_path().string() + ".trim"));
}

}  // namespace
}  // namespace hb::updater
