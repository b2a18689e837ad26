#pragma once
// Whether the GUI toolkit can start here, decided before any QApplication
// exists (constructing one without a display, or with a display that does not
// answer, aborts the process).
#include <functional>
#include <optional>
#include <string>

namespace hb::gui {

// Looks up one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

enum class DisplayKind { X11, Wayland };
// Tries to reach a display server named by DISPLAY or WAYLAND_DISPLAY; true
// when it answers. Injected so the decision can be tested without one.
using DisplayProbe = std::function<bool(DisplayKind, const std::string& name)>;

// The reason the toolkit cannot load, or nullopt when it can. On Linux and the
// other X11/Wayland systems a window needs a DISPLAY or WAYLAND_DISPLAY whose
// server answers, or an explicit QT_QPA_PLATFORM other than "xcb" or
// "wayland" (such as "offscreen"); Windows and macOS always can. With no
// probe, a display that is named counts as reachable.
[[nodiscard]] std::optional<std::string> toolkit_unavailable_reason_for(bool needs_display,
                                                                        const EnvLookup& getenv,
                                                                        const DisplayProbe& probe = {});
[[nodiscard]] std::optional<std::string> toolkit_unavailable_reason();

// Connects to the display server's socket, giving up after `timeout_ms`: the
// X server of DISPLAY (a local socket for ":N", TCP port 6000 + N for
// "host:N"), or the Wayland socket named by WAYLAND_DISPLAY (relative to
// XDG_RUNTIME_DIR unless absolute).
[[nodiscard]] bool display_answers(DisplayKind kind, const std::string& name, int timeout_ms = 3000);

// The command that installs the toolkit's runtime on this kind of system.
[[nodiscard]] std::string toolkit_install_command();

}  // namespace hb::gui
