#pragma once
// Whether the GUI toolkit can start here, decided before any QApplication
// exists (constructing one without a display aborts the process).
#include <functional>
#include <optional>
#include <string>

namespace hb::gui {

// Looks up one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The reason the toolkit cannot load, or nullopt when it can. On Linux and the
// other X11/Wayland systems a window needs DISPLAY, WAYLAND_DISPLAY or an
// explicit QT_QPA_PLATFORM (such as "offscreen"); Windows and macOS always can.
[[nodiscard]] std::optional<std::string> toolkit_unavailable_reason_for(bool needs_display,
                                                                        const EnvLookup& getenv);
[[nodiscard]] std::optional<std::string> toolkit_unavailable_reason();

// The command that installs the toolkit's runtime on this kind of system.
[[nodiscard]] std::string toolkit_install_command();

}  // namespace hb::gui
