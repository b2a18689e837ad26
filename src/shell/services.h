#pragma once
// The parts of the shell that belong to later subsystems (the install
// hand-off, the update checks, the help viewer, the online announcements and
// the installed-copy test). Each is a replaceable function with an honest
// default; the subsystem that owns it installs the real one from
// handlers/registry.cpp, and tests may swap one for the length of a test.
#include <functional>
#include <string>
#include <string_view>

#include "ledger/db.h"
#include "shell/state.h"

namespace hb::shell {

// The built-in announcements text, used until the online texts are fetched.
inline constexpr std::string_view ANNOUNCEMENTS_FALLBACK = "No announcements.\n";

struct Services {
  // "/install": finish an update hand-off; returns the exit code.
  std::function<int()> headless_install;
  // Before the first window of a normal run; may end the process itself.
  std::function<void(ledger::Db&, UiState&)> startup_update_check;
  // The sidebar's "Check for updates".
  std::function<void(ledger::Db&, UiState&)> manual_update_check;
  // The sidebar's "Help", opened on the section for this screen.
  std::function<void(const std::string& screen)> show_help;
  // The announcements text for the Home screen; never fails.
  std::function<std::string()> announcements_text;
  // True when there is no Install button to offer: the running program is
  // the installed copy, or runs from its build folder.
  std::function<bool()> is_installed;
};

// The defaults: the hand-off reports that it is not available and fails, the
// update checks and help do nothing, the announcements are the built-in text,
// and the program never counts as installed.
[[nodiscard]] Services default_services();

// The services in use for this run.
[[nodiscard]] Services& services();

// Swaps one set of services in for its own lifetime (tests).
class ScopedServices {
 public:
  explicit ScopedServices(Services replacement) : saved_(services()) { services() = std::move(replacement); }
  ~ScopedServices() { services() = std::move(saved_); }
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services saved_;
};

}  // namespace hb::shell
