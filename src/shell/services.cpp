/*
 * Supplies the default services and holds the run's single set, built on the first call from those
 * defaults and then passed to register_services.
 */
#include "shell/services.h"

#include <iostream>

#include "shell/dispatch.h"

namespace hb::shell {

Services default_services() {
  Services s;
  s.headless_install = [] {
    std::cout << "/install: the install hand-off is not available in this build" << std::endl;
    return 1;
  };
  s.startup_update_check = [](ledger::Db&, UiState&) {};
  s.manual_update_check = [](ledger::Db&, UiState&) {};
  s.show_help = [](const std::string&) {};
  s.announcements_text = [] { return std::string(ANNOUNCEMENTS_FALLBACK); };
  s.is_installed = [] { return false; };
  return s;
}

Services& services() {
  // Initialised only once, even when first calls are concurrent; later assignments replace this
  // same object.
  static Services current = [] {
    Services s = default_services();
    register_services(s);
    return s;
  }();
  return current;
}

}  // namespace hb::shell
