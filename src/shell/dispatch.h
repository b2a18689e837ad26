#pragma once
// The action dispatcher's table: event key -> handler. Each family of handlers
// lives in its own file under handlers/ and adds itself through one
// registration function listed in handlers/registry.cpp.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "shell/outcome.h"
#include "shell/state.h"

namespace hb::gui {
class Window;
}

namespace hb::shell {

struct Services;

// What a handler is given with its event.
struct ActionContext {
  const std::string& event;
  const gui::Values& values;
  ledger::Db& db;
  gui::Window& window;
  UiState& state;
};

// Returns an outcome, or nothing to keep the window up and read on.
using Handler = std::function<std::optional<Outcome>(ActionContext&)>;

class Dispatch {
 public:
  // One handler per event; a second registration for the same event is a
  // programming error and throws std::logic_error.
  void add(std::string event, Handler handler);
  // For keys that carry a row index or id after a fixed prefix ("-CAT-DEL-3-").
  // An exact registration wins over a prefix one; among prefixes, the longest.
  void add_prefix(std::string prefix, Handler handler);
  [[nodiscard]] const Handler* find(std::string_view event) const;
  [[nodiscard]] bool handles(std::string_view event) const { return find(event) != nullptr; }

 private:
  std::map<std::string, Handler, std::less<>> exact_;
  std::vector<std::pair<std::string, Handler>> prefixes_;
};

// Tells the user that no undo point was taken before an action: the note line
// of the screen the action leaves the user on (after the handler's own note),
// or the window's status line on a screen without one.
void note_snapshot_failure(UiState& state, const std::optional<Outcome>& outcome, const std::string& reason);
// The state key of the status line's text.
inline constexpr const char* KEY_STATUS_NOTE = "status_note";

// The program's handlers, built once by register_handlers.
[[nodiscard]] const Dispatch& default_dispatch();

// handlers/registry.cpp: every handler family, and the services of later subsystems.
void register_handlers(Dispatch& dispatch);
void register_services(Services& services);

}  // namespace hb::shell
