#include "gui/toolkit.h"

#include <cstdlib>

namespace hb::gui {

std::optional<std::string> toolkit_unavailable_reason_for(bool needs_display, const EnvLookup& getenv) {
  if (!needs_display) return std::nullopt;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    auto value = getenv(name);
    if (value && !value->empty()) return std::nullopt;
  }
  return "no display to open a window on: DISPLAY and WAYLAND_DISPLAY are not set";
}

std::optional<std::string> toolkit_unavailable_reason() {
#if defined(_WIN32) || defined(__APPLE__)
  constexpr bool needs_display = false;
#else
  constexpr bool needs_display = true;
#endif
  return toolkit_unavailable_reason_for(needs_display,
                                        [](const std::string& name) -> std::optional<std::string> {
                                          const char* value = std::getenv(name.c_str());
                                          if (!value) return std::nullopt;
                                          return std::string(value);
                                        });
}

std::string toolkit_install_command() {
#if defined(_WIN32)
  return "reinstall Hearthbook: the Qt libraries ship beside Hearthbook.exe";
#elif defined(__APPLE__)
  return "brew install qt@6";
#else
  return "sudo apt-get install -y libqt6widgets6 qt6-qpa-plugins";
#endif
}

}  // namespace hb::gui
