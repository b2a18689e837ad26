/*
 * Decides, before any QApplication exists, whether a window can open, from the environment and, on
 * X11 and Wayland systems, by connecting to the named display server's socket.
 * toolkit_unavailable_reason_for holds the decision with the lookup and the probe passed in;
 * toolkit_unavailable_reason wires in the real getenv and display_answers. Each probe opens a
 * socket, connects within a time-out and closes it; nothing is sent.
 */
#include "gui/toolkit.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace hb::gui {
namespace {

// Keeps unset apart from set but empty; callers use non_empty where both count as absent.
std::optional<std::string> env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool non_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

#if !defined(_WIN32)
// Connects without blocking past the time-out; true when the peer accepted.
bool connect_within(int fd, const sockaddr* address, socklen_t length, int timeout_ms) {
  const int flags = fcntl(fd, F_GETFL, 0);
  // Non-blocking, connect returns at once and poll bounds the wait; callers close the socket right
  // after, so the flag is not restored.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) return false;
  pollfd waiting{fd, POLLOUT, 0};
  // Zero from poll means the time-out passed and -1 an error; both count as no answer.
  if (poll(&waiting, 1, timeout_ms) != 1) return false;
  int error = 0;
  socklen_t size = sizeof error;
  // POLLOUT only says the attempt ended; SO_ERROR tells whether it was accepted or refused.
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool unix_socket_answers(const std::string& path, bool abstract, int timeout_ms) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a zero byte
  // The name, plus any leading zero byte, must leave room in sun_path for a path's terminating
  // zero.
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // A path counts its terminating zero and an abstract name does not: "/tmp/.X11-unix/X0" is 17
  // bytes, so both forms give 18 past the offset of sun_path.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool ok = connect_within(fd, reinterpret_cast<const sockaddr*>(&address), length, timeout_ms);
  close(fd);
  return ok;
}

bool tcp_answers(const std::string& host, int port, int timeout_ms) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  // Tries each address the host resolved to, stopping at the first that accepts.
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) continue;
    ok = connect_within(fd, a->ai_addr, a->ai_addrlen, timeout_ms);
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

bool x11_answers(const std::string& display, int timeout_ms) {
  // [protocol/][host]:number[.screen]
  std::string name = display;
  if (const auto slash = name.find('/'); slash != std::string::npos) name = name.substr(slash + 1);
  // The last colon separates the display number, so a host that holds colons itself stays whole.
  const auto colon = name.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = name.substr(0, colon);
  const std::string rest = name.substr(colon + 1);
  const std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  // At most four digits keeps stoi and 6000 + n well within int.
  if (number.size() > 4) return false;
  const int n = std::stoi(number);
  // An empty host or "unix" means the local socket: ":1" tries /tmp/.X11-unix/X1 as a path, then
  // the same name in the abstract namespace.
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + number;
    return unix_socket_answers(path, false, timeout_ms) || unix_socket_answers(path, true, timeout_ms);
  }
  // "host:2" tries TCP port 6002.
  return tcp_answers(host, 6000 + n, timeout_ms);
}

bool wayland_answers(const std::string& name, int timeout_ms) {
  std::string path = name;
  // The name is never empty here, since display_answers returns early on an empty one.
  if (path.front() != '/') {
    const auto runtime = env("XDG_RUNTIME_DIR");
    if (!non_empty(runtime)) return false;
    path = *runtime + "/" + name;
  }
  return unix_socket_answers(path, false, timeout_ms);
}
#endif

}  // namespace

std::optional<std::string> toolkit_unavailable_reason_for(bool needs_display, const EnvLookup& getenv,
                                                          const DisplayProbe& probe) {
  if (!needs_display) return std::nullopt;
  // An explicit platform that needs no display server (offscreen, vnc …) is trusted.
  if (const auto platform = getenv("QT_QPA_PLATFORM"); non_empty(platform)) {
    // A platform other than "xcb" or a name beginning "wayland" is taken to need no display
    // server, so the checks below are skipped.
    if (*platform != "xcb" && platform->rfind("wayland", 0) != 0) return std::nullopt;
  }
  const auto wayland = getenv("WAYLAND_DISPLAY");
  const auto x11 = getenv("DISPLAY");
  if (!non_empty(wayland) && !non_empty(x11)) {
    return "no display to open a window on: DISPLAY and WAYLAND_DISPLAY are not set";
  }
  // Without a probe, a display that is named counts as reachable.
  if (!probe) return std::nullopt;
  // Wayland is tried first; either server answering is enough.
  if (non_empty(wayland) && probe(DisplayKind::Wayland, *wayland)) return std::nullopt;
  if (non_empty(x11) && probe(DisplayKind::X11, *x11)) return std::nullopt;
  std::string named;
  if (non_empty(x11)) named = "DISPLAY=" + *x11;
  // With both set the message names both, as "DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0".
  if (non_empty(wayland)) named += std::string(named.empty() ? "" : " and ") + "WAYLAND_DISPLAY=" + *wayland;
  return "the display does not answer: " + named + " names no running display server";
}

bool display_answers(DisplayKind kind, const std::string& name, int timeout_ms) {
#if defined(_WIN32)
  (void)kind;
  (void)name;
  (void)timeout_ms;
  // There is no display server to probe on Windows, so it always counts as answering.
  return true;
#else
  if (name.empty()) return false;
  return kind == DisplayKind::X11 ? x11_answers(name, timeout_ms) : wayland_answers(name, timeout_ms);
#endif
}

std::optional<std::string> toolkit_unavailable_reason() {
#if defined(_WIN32) || defined(__APPLE__)
  constexpr bool needs_display = false;
#else
  constexpr bool needs_display = true;
#endif
  // The lambda passes no time-out, so display_answers' default of 3000 ms applies.
  return toolkit_unavailable_reason_for(needs_display, env, [](DisplayKind kind, const std::string& name) {
    return display_answers(kind, name);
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
