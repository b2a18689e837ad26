#pragma once
// Scripted driving of windows, for tests. While a Script is alive, every
// Window::read() performs the script's next actions on its real widgets, as
// a user would, until one of them raises an event, and returns that event.
// Nothing waits and no timer runs, so whole dialogs and the main loop can be
// driven offscreen. A read() that finds the script used up throws, so a test
// that forgets a step fails instead of hanging.
//
//   gui::Script script{gui::act::set("-AMOUNT-", "12.50"), gui::act::press("-SAVE-")};
//   auto status = ui::add_transaction_dialog(db);   // reads its window from the script
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"

namespace hb::gui {

class Window;

struct Action {
  enum class Kind { Set, Tick, Select, Press, Enter, Activate, Escape, Close, ExpectWindow, Inspect };
  Kind kind = Kind::Press;
  std::string key{};
  std::string text{};
  bool flag = false;
  Rows rows{};
  std::function<void(Window&)> inspect;
};

// The actions. Acting on an element that is hidden or disabled throws
// std::logic_error, as a user could not do it either.
namespace act {
// Types text into an input or editable drop-down, or picks an item of a
// read-only drop-down (which must be one of its items).
[[nodiscard]] Action set(std::string key, std::string text);
// Brings a tick box to the given state, clicking it only when it differs.
[[nodiscard]] Action tick(std::string key, bool on = true);
// Selects exactly these rows of a table or list box.
[[nodiscard]] Action select(std::string key, Rows rows);
// Clicks a button, tick box or browse button.
[[nodiscard]] Action press(std::string key);
// Presses Return in an element (an input, a table).
[[nodiscard]] Action enter(std::string key);
// Double-clicks a table row.
[[nodiscard]] Action activate(std::string key, int row);
// Presses Escape in the window.
[[nodiscard]] Action escape();
// Clicks the window's close box.
[[nodiscard]] Action close();
// Fails unless the window reading now has this title.
[[nodiscard]] Action expect_window(std::string title);
// Runs a check (or anything else) on the window reading now.
[[nodiscard]] Action inspect(std::function<void(Window&)> check);
}  // namespace act

class Script {
 public:
  Script();
  Script(std::initializer_list<Action> actions);
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  Script& then(Action action);
  [[nodiscard]] std::size_t remaining() const;
  // The title of the window behind every read() served, in order.
  [[nodiscard]] const std::vector<std::string>& reads() const { return reads_; }

  // For Window::read(): the script in charge (the innermost alive), or null.
  [[nodiscard]] static Script* active();
  void note_read(const std::string& title) { reads_.push_back(title); }
  [[nodiscard]] std::optional<Action> next();

 private:
  std::vector<Action> actions_{};
  std::size_t next_ = 0;
  std::vector<std::string> reads_{};
  Script* previous_;
};

}  // namespace hb::gui
