/*
 * Builds an updater::Platform whose folders live in a temporary directory and whose outward calls
 * are captured in vectors for the test to read, then holds it in a ScopedPlatform for the object's
 * lifetime. Environment lookups read the env map, start_detached and run return results a test
 * sets beforehand, and exit_now throws Exited. log() reads the update log in the platform's config
 * folder back with time stamps cut off.
 */
#pragma once
// A platform record for tests: folders in a temporary home, a release build,
// and every outward call (starting programs, running commands, sleeping,
// ending the process) recorded instead of made.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_ledger.h"
#include "updater/platform.h"

namespace hb::test {

// Thrown by the fake exit_now, so code after it is never reached in a test.
struct Exited {
  // The status passed to exit_now, for a test that catches Exited to check.
  int status;
};

struct FakePlatform {
  // Declared before the path members because their initializers are built from it, and members are
  // initialized in declaration order.
  TempDir dir;
  std::filesystem::path home;
  std::filesystem::path temp = dir / "tmp";
  std::filesystem::path portable_dir = dir / "Downloads";
  // Only a path: no file is created there, and running_exe returns it as the running program.
  std::filesystem::path running = portable_dir / "Hearthbook";
  std::map<std::string, std::string> env;
  std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> started;
  std::vector<std::vector<std::string>> commands;
  std::vector<double> sleeps;
  std::vector<std::vector<std::filesystem::path>> shell_links;
  // Returned as-is by every start_detached call, so a test sets it to choose what each start
  // reports.
  std::string start_error;
  // Returned by every run call, whatever the command.
  int command_rc = 0;
  // Kept in an optional so it can be built last, in the constructor body, once p is complete.
  std::optional<updater::ScopedPlatform> scope;

  // `home_name`: the home folder's name inside the temporary folder.
  explicit FakePlatform(updater::System system = updater::System::Linux, bool release = true,
                        const std::string& home_name = "home")
      : home(dir / home_name) {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(portable_dir);
    updater::Platform p;
    p.system = system;
    p.release_build = release;
    // These lambdas capture this, so the FakePlatform must stay at the address it was built at
    // while the scope is live.
    p.getenv = [this](const std::string& name) -> std::optional<std::string> {
      const auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    p.home = home;
    p.temp_dir = temp;
    p.running_exe = [this] { return running; };
    p.start_detached = [this](const std::filesystem::path& program, const std::vector<std::string>& args) {
      started.emplace_back(program, args);
      return start_error;
    };
    // The timeout and output arguments are ignored; nothing is written to the output string.
    p.run = [this](const std::vector<std::string>& argv, int, std::string&) -> std::optional<int> {
      commands.push_back(argv);
      return command_rc;
    };
    p.sleep = [this](double s) { sleeps.push_back(s); };
    // Throwing instead of exiting unwinds the call stack back into the test.
    p.exit_now = [](int status) { throw Exited{status}; };
    p.make_shell_link = [this](const std::filesystem::path& link, const std::filesystem::path& target,
                               const std::filesystem::path& work, const std::filesystem::path& icon) {
      shell_links.push_back({link, target, work, icon});
      return std::string();
    };
    scope.emplace(std::move(p));
  }

  std::filesystem::path log_path() const {
    return updater::platform_config_dir(updater::platform()) / "update.log";
  }
  // The update log's messages, time stamps removed.
  std::vector<std::string> log() const {
    std::ifstream in(log_path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // Everything up to and including the first double space is dropped, e.g. "stamp  checking"
      // becomes "checking"; a line with no double space is kept whole.
      const auto gap = line.find("  ");
      lines.push_back(gap == std::string::npos ? line : line.substr(gap + 2));
    }
    return lines;
  }
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  // Missing parent folders are made first, and an existing file is replaced.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace hb::test
