#pragma once
// What the update and install code asks of the operating system, in one
// replaceable record. The decisions (paths, which process is ended, the
// arguments of taskkill, the shell link) are made by portable code from this
// record, so tests run the Windows and macOS decisions on Linux by swapping
// in a record that answers as those systems would.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hb::updater {

enum class System { Linux, Windows, MacOS };

struct Platform {
  System system = System::Linux;
  bool release_build = false;
  std::function<std::optional<std::string>(const std::string&)> getenv;
  std::filesystem::path home;
  std::filesystem::path temp_dir;
  // The running executable's absolute path.
  std::function<std::filesystem::path()> running_exe;
  // Starts a program detached from this one (its own session, standard
  // streams on the null device, no inherited handles; on Windows with
  // DETACHED_PROCESS and CREATE_NO_WINDOW). Empty text on success, else why not.
  std::function<std::string(const std::filesystem::path& program, const std::vector<std::string>& args)>
      start_detached;
  // Runs a command without a shell, output discarded; its exit code, or
  // nothing (with `error` set) when it could not be run or timed out.
  std::function<std::optional<int>(const std::vector<std::string>& argv, int timeout_seconds,
                                   std::string& error)>
      run;
  std::function<void(double seconds)> sleep;
  // Ends this process at once with the status; no on-exit work runs.
  std::function<void(int status)> exit_now;
  // Windows: a shell link (.lnk). Empty text on success, else why not.
  std::function<std::string(const std::filesystem::path& link, const std::filesystem::path& target,
                            const std::filesystem::path& working_dir, const std::filesystem::path& icon)>
      make_shell_link;
};

// The record of the system this program runs on.
[[nodiscard]] Platform native_platform();

// The record in use for this run.
[[nodiscard]] Platform& platform();

class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform replacement) : saved_(platform()) { platform() = std::move(replacement); }
  ~ScopedPlatform() { platform() = std::move(saved_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform saved_;
};

// The per-user configuration folder as the platform record sees it.
[[nodiscard]] std::filesystem::path platform_config_dir(const Platform& p);

}  // namespace hb::updater
