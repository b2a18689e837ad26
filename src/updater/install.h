#pragma once
// The installed copy: where it lives, whether this process is it, copying a
// portable copy there with its link and menu entry, ending other copies, and
// the "/install" hand-off that finishes an update on Windows.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace hb::updater {

inline constexpr const char* INSTALL_REFUSED =
    "Running from source; cannot install. Install by downloading a release build.";

// The update log (update.log in the configuration folder): one line per step,
// local time with microseconds, two blanks, the message. Never fails. It
// holds at most UPDATE_LOG_MAX_BYTES: past that the oldest lines go.
inline constexpr std::uintmax_t UPDATE_LOG_MAX_BYTES = 1024 * 1024;
void _update_log(const std::string& message);
// Keeps the newest whole lines of the file within `keep_bytes`.
void _trim_log(const std::filesystem::path& log, std::uintmax_t keep_bytes);
// "2026-12-16T21:56:37.123456"
[[nodiscard]] std::string log_time_stamp();

// "Hearthbook", or "Hearthbook.exe" on Windows.
[[nodiscard]] std::string executable_name();
[[nodiscard]] std::filesystem::path install_dir();
[[nodiscard]] std::filesystem::path install_exe_path();
// Only a release build running as exactly the installed executable's path.
[[nodiscard]] bool is_installed();
// The program runs where it was built (its folder is a CMake build tree), as
// a developer's `make run` does: not a copy a user would install.
[[nodiscard]] bool running_from_build_folder();
// Whether the sidebar offers "Install Hearthbook": neither installed nor
// running from its build folder.
[[nodiscard]] bool offer_install();

struct InstallResult {
  bool ok = false;
  std::filesystem::path target{};
  std::optional<std::filesystem::path> shortcut{};
  std::optional<std::string> error{};
};

[[nodiscard]] InstallResult install_app(int attempts = 1, double delay_seconds = 0.0,
                                        bool link_in_source = true);

// The shell link (Windows), the link where the portable copy was, or the
// menu entry (when `folder` is the install folder). Nothing after a logged failure.
std::optional<std::filesystem::path> _create_shortcut_in_dir(const std::filesystem::path& exe,
                                                             const std::filesystem::path& folder);
std::optional<std::filesystem::path> _create_shortcut(const std::filesystem::path& exe);

// Windows: ends every running copy of the installed executable but this one.
// Returns the number of kill commands issued (0 or 1).
int kill_other_instances();

// "/install": returns the exit code (or ends the process after a relaunch).
[[nodiscard]] int _headless_install();

// The eight lines of hearthbook.desktop, the program's path quoted and
// escaped as the desktop-entry format requires.
[[nodiscard]] std::string desktop_entry(const std::filesystem::path& exe, const std::filesystem::path& icon);

}  // namespace hb::updater
