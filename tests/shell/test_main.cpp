// The program end to end: the built executable run against a temporary data
// folder, offscreen, checking exit codes, output lines and the files it leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/toolkit.h"
#include "ledger/backup.h"
#include "ledger/db.h"
#include "ledger/open_ledger.h"
#include "ledger/version.h"
#include "shell/startup.h"
#include "support/temp_ledger.h"

namespace hb::shell {
namespace {

namespace fs = std::filesystem;

// The screen ids in the exact order the program prints them. Error and help output are checked
// against this string.
const std::string KNOWN =
    "HOME, REGISTER, ACCOUNTS, TRANSACTIONS, TRANSFERS, IMPORT, SCHEDULES, REPORTS, BUDGETS, CATEGORIES, "
    "PAYEES, SETTINGS";

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Program : ::testing::Test {
  test::TempDir dir;
  // Mirrors XDG_DATA_HOME/hearthbook, so tests can inspect the ledger and backups the program
  // writes there.
  fs::path data = dir / "data" / "hearthbook";
  fs::path ledger = data / "hearthbook.db";
  fs::path backups = data / "backups";
  std::string program = std::string(HB_BUILD_DIR) + "/hearthbook";
  // Put before the program's environment: a command that runs the rest.
  std::string wrapper;
  std::string out, err;

  // Runs build/hearthbook with HOME and XDG_DATA_HOME in the temporary folder.
  // `x_display`: a DISPLAY to set instead of the offscreen platform.
  int hearthbook(const std::string& args, bool display = true, const std::string& x_display = "") {
    // env -u removes the display variables inherited from the test runner, so only what this call
    // sets reaches the program. With display true and no x_display, the offscreen platform is
    // used. With display false and no x_display, no platform is set at all.
    const std::string env = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM") +
                            " HOME=" + (dir / "home").string() + " XDG_DATA_HOME=" + (dir / "data").string() +
                            " XDG_RUNTIME_DIR=" + runtime().string() +
                            (x_display.empty() ? "" : " DISPLAY=" + x_display) +
                            (display && x_display.empty() ? " QT_QPA_PLATFORM=offscreen" : "");
    // The command runs inside the temporary folder, so relative file arguments such as screenshots
    // land there. Both output streams go to files, which are read back into out and err.
    const std::string command = "cd " + dir.path().string() + " && " + wrapper + env + " '" + program + "' " +
                                args + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    out = slurp(dir / "out.txt");
    err = slurp(dir / "err.txt");
    // Returns -1 when the child did not exit normally, for example when it was killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Qt wants a private runtime folder and complains on standard error without one.
  fs::path runtime() {
    const fs::path folder = dir / "runtime";
    fs::create_directories(folder);
    // Replaces the permissions with owner read, write and execute only, as a private runtime
    // folder needs.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
  }

  std::vector<std::string> snapshot_labels() {
    std::vector<std::string> labels;
    for (const auto& entry : ledger::list_backups(backups)) labels.push_back(entry.label);
    return labels;
  }
};

TEST_F(Program, SelfTestOnAnEmptyDataFolderSeedsSnapshotsAndReports) {
  // Worked trace: an empty folder gets a new ledger with seven starter accounts and one "auto"
  // snapshot. Quitting adds no snapshot, because nothing changed.
  ASSERT_EQ(hearthbook("--selftest"), 0) << out << err;
  EXPECT_EQ(out, "Hearthbook v" + std::string(APP_VERSION) + " — ledger: " + ledger.string() + "\n" +
                     "self-test OK — the window built and closed cleanly.\n");
  EXPECT_EQ(err, "");
  ASSERT_TRUE(fs::exists(ledger));
  {
    auto db = ledger::connect(ledger, false);
    EXPECT_EQ(db->execAndGet("SELECT COUNT(*) FROM accounts").getInt(), 7) << "the starter chart";
  }
  EXPECT_EQ(snapshot_labels(), (std::vector<std::string>{"auto"}))
      << "the daily one; nothing changed while it ran, so quitting adds none";
  EXPECT_TRUE(ledger::still_verified(*ledger::connect(ledger, false))) << "checked in full once the window was up";

  // The same day again: no second daily snapshot, and still nothing changed.
  ASSERT_EQ(hearthbook("--selftest"), 0) << out << err;
  // A second run the same day still leaves exactly one snapshot.
  EXPECT_EQ(snapshot_labels().size(), 1u);
}

TEST_F(Program, ScreenArgumentsAreCheckedAfterTheLedgerIsOpened) {
  // Screen names are matched case-insensitively, and of two valid names the run accepts both.
  EXPECT_EQ(hearthbook("--screen=transfers --selftest"), 0) << out << err;
  EXPECT_EQ(hearthbook("--screen=REPORTS --screen=PAYEES --selftest"), 0) << out << err;
  const auto before = snapshot_labels().size();

  const struct {
    const char* args;
    std::string message;
  } refused[] = {
      {"--screen= --selftest", "unknown screen ''; known: " + KNOWN + "\n"},
      {"--screen=PAYEES --screen=NOPE --selftest", "unknown screen 'NOPE'; known: " + KNOWN + "\n"},
  };
  for (const auto& c : refused) {
    // A refused screen exits with 2, and standard output holds only the message.
    EXPECT_EQ(hearthbook(c.args), 2) << c.args;
    EXPECT_EQ(out, c.message) << "no start line either";
  }
  // The refused runs took no snapshot, because the count is unchanged since the two accepted runs.
  EXPECT_EQ(snapshot_labels().size(), before) << "no on-exit snapshot after a refused screen";
}

TEST(StartScreen, LastValidWinsFirstInvalidStops) {
  const struct {
    std::vector<std::string> args;
    std::string screen;
    bool refused;
  } cases[] = {
      {{}, "HOME", false},
      {{"--screen=transfers"}, "TRANSFERS", false},
      {{"--screen=Reports", "--screen=payees"}, "PAYEES", false},
      {{"--screen=PAYEES", "--screen=NOPE"}, "", true},
      {{"--screen=NOPE", "--screen=PAYEES"}, "", true},
      {{"--screen="}, "", true},
      {{"--screen=a=b"}, "", true},
      {{"--screens=PAYEES", "screen=PAYEES", "--selftest"}, "HOME", false},  // other arguments are ignored
  };
  // Worked cases: "Reports" then "payees" gives PAYEES, because the last valid one wins. Any
  // invalid screen refuses the whole list, whichever order it comes in. An empty name or "a=b" is
  // refused. Arguments that are not exactly --screen= are ignored.
  for (const auto& c : cases) {
    const StartScreen s = start_screen(c.args);
    EXPECT_EQ(s.error.has_value(), c.refused);
    if (!c.refused) {
      EXPECT_EQ(s.screen, c.screen);
    }
  }
  // The rejected name is upper-cased. Because it contains an apostrophe, it is quoted with double
  // quotes, unlike 'NOPE' above. This return value has no trailing newline, while the program's
  // printed message has one.
  EXPECT_EQ(start_screen({"--screen=it's"}).error, "unknown screen \"IT'S\"; known: " + KNOWN);
}

TEST_F(Program, InstallHandOffRunsAloneEvenWithSelfTest) {
  // /install takes over the run: exit 1, an "/install: " line, no self-test line, and no data
  // folder created.
  EXPECT_EQ(hearthbook("--selftest /install"), 1) << "the hand-off is not part of this build yet";
  EXPECT_NE(out.find("/install: "), std::string::npos);
  EXPECT_EQ(out.find("self-test OK"), std::string::npos);
  EXPECT_FALSE(fs::exists(data)) << "no ledger touched";
}

TEST_F(Program, WithoutADisplayItExplainsAndExitsWithTwo) {
  // With no display variable and no platform set, the program prints its toolkit advice and exits
  // with 2 before creating a ledger.
  EXPECT_EQ(hearthbook("--selftest", /*display=*/false), 2);
  EXPECT_NE(out.find("needs the Qt 6 GUI toolkit"), std::string::npos) << out;
  EXPECT_NE(out.find("\n\nFix with:\n  "), std::string::npos) << out;
  EXPECT_NE(out.find("\n\nIf you're in WSL and the window never appears, check that DISPLAY is set:\n"
                     "  echo $DISPLAY   # WSLg normally gives :0 or :10.0\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(ledger));
}

TEST_F(Program, ADisplayThatDoesNotAnswerIsExplainedNotACrash) {
  // No X server listens on display 87 here (the WSL case of a stale DISPLAY).
  ASSERT_FALSE(gui::display_answers(gui::DisplayKind::X11, ":87"));
  EXPECT_EQ(hearthbook("--selftest", /*display=*/false, ":87"), 2);
  EXPECT_NE(out.find("needs the Qt 6 GUI toolkit"), std::string::npos) << out;
  EXPECT_NE(out.find("DISPLAY=:87"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(ledger));
}

TEST_F(Program, AFailureAtStartIsReportedWithExitOneAndNoSnapshot) {
  // A directory at the ledger path makes the ledger impossible to open.
  fs::create_directories(ledger);  // a folder where the ledger file should be
  EXPECT_EQ(hearthbook("--selftest"), 1);
  // rfind with position 0 returns 0 only when err begins with this header.
  EXPECT_EQ(err.rfind("\nHearthbook stopped with an error:\n\n", 0), 0u) << err;
  EXPECT_NE(err.find("Error: "), std::string::npos) << "the failure's kind and message: " << err;
  EXPECT_NE(err.find(ledger.string()), std::string::npos) << "the message names the file: " << err;
  EXPECT_NE(err.find("Call trace"), std::string::npos) << err;
  // A start failure leaves no snapshot of any kind.
  EXPECT_TRUE(snapshot_labels().empty());
}

// One copied file is the whole program: the schema, the icon and the example
// statement travel inside it. The copy runs where an empty folder covers the
// source tree, in a mount namespace of its own.
TEST_F(Program, ACopyAloneInAnEmptyFolderStartsAndDrawsItsFirstWindow) {
  const fs::path alone = dir / "empty folder" / "hearthbook";
  fs::create_directories(alone.parent_path());
  fs::copy_file(program, alone);
  program = alone.string();
  // The source root lies two folders above the test data directory; it is hidden below.
  const fs::path source = fs::canonical(fs::path(HB_TEST_DATA_DIR) / ".." / "..");
  // unshare gives a new user and mount namespace. sh mounts an empty tmpfs over the source root,
  // passed as $0, then execs the rest of the command. The fixture puts this wrapper before env.
  wrapper = "unshare --user --map-root-user --mount sh -c 'mount -t tmpfs none \"$0\" && exec \"$@\"' '" +
            source.string() + "' ";
  ASSERT_EQ(hearthbook("--selftest"), 0) << out << err;
  EXPECT_NE(out.find(SELFTEST_LINE), std::string::npos) << out;
  {
    auto db = ledger::connect(ledger, false);
    EXPECT_EQ(ledger::ledger_kind(*db), ledger::LedgerKind::ledger);
  }
  ASSERT_EQ(hearthbook("--screen=import --screenshot=import.png"), 0) << out << err;
  // Bytes 1 to 3 of a PNG file are the letters PNG.
  EXPECT_EQ(slurp(dir / "import.png").substr(1, 3), "PNG");
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(alone.parent_path())) beside.push_back(e.path().filename());
  // Afterwards the copy's folder holds only the copy itself.
  EXPECT_EQ(beside, std::vector<std::string>{"hearthbook"}) << "nothing was looked for or left beside it";
}

TEST_F(Program, HelpAndVersionAnswerWithoutADisplay) {
  ASSERT_EQ(hearthbook("--help", /*display=*/false), 0) << out << err;
  EXPECT_TRUE(out.starts_with("Usage: hearthbook [OPTION]...\n")) << out;
  for (const char* option : {"--screen=ID", "--screenshot=FILE", "--selftest", "--version"}) {
    EXPECT_NE(out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(out.find(KNOWN), std::string::npos) << out;
  ASSERT_EQ(hearthbook("--version", /*display=*/false), 0) << out << err;
  EXPECT_EQ(out, std::string(APP_NAME) + " " + APP_VERSION + "\n");
  // Neither --help nor --version creates a ledger, even without a display.
  EXPECT_FALSE(fs::exists(ledger)) << "no ledger is opened for either";
}

TEST_F(Program, ScreenshotSavesAPngAndShutsDownNormally) {
  ASSERT_EQ(hearthbook("--screen=payees --screenshot=payees.png"), 0) << out << err;
  const fs::path png = dir / "payees.png";
  // The saved path is printed in full: the relative argument resolved inside the temporary folder.
  EXPECT_NE(out.find("screenshot saved: " + png.string() + "\n"), std::string::npos) << out;
  ASSERT_TRUE(fs::exists(png));
  EXPECT_EQ(slurp(png).substr(1, 3), "PNG");
  // A screenshot run leaves only the daily snapshot, as a self-test does.
  EXPECT_EQ(snapshot_labels(), (std::vector<std::string>{"auto"})) << "the daily one, as in a self-test";
}

}  // namespace
}  // namespace hb::shell
