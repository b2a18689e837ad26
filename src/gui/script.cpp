/*
 * Builds Actions and keeps the queue that a Script serves to Window::read(). Each act function
 * fills only the Action fields its kind uses. Each Script installs itself in a function-local
 * static pointer when constructed and restores the previous one when destroyed, so the innermost
 * live Script is active and nested Scripts must end in reverse order. next() hands out actions in
 * order by advancing an index, and gives nothing once all are used.
 */
#include "gui/script.h"

#include <utility>

namespace hb::gui {
namespace {

Script*& installed() {
  static Script* current = nullptr;
  return current;
}

Action make(Action::Kind kind, std::string key = {}) {
  Action a;
  a.kind = kind;
  a.key = std::move(key);
  return a;
}

}  // namespace

namespace act {

Action set(std::string key, std::string text) {
  Action a = make(Action::Kind::Set, std::move(key));
  a.text = std::move(text);
  return a;
}

Action tick(std::string key, bool on) {
  Action a = make(Action::Kind::Tick, std::move(key));
  a.flag = on;
  return a;
}

Action select(std::string key, Rows rows) {
  Action a = make(Action::Kind::Select, std::move(key));
  a.rows = std::move(rows);
  return a;
}

Action press(std::string key) { return make(Action::Kind::Press, std::move(key)); }

Action enter(std::string key) { return make(Action::Kind::Enter, std::move(key)); }

Action activate(std::string key, int row) {
  Action a = make(Action::Kind::Activate, std::move(key));
  // The single row is stored as a one-element Rows.
  a.rows = {row};
  return a;
}

Action escape() { return make(Action::Kind::Escape); }

Action close() { return make(Action::Kind::Close); }

Action expect_window(std::string title) {
  Action a = make(Action::Kind::ExpectWindow);
  a.text = std::move(title);
  return a;
}

Action inspect(std::function<void(Window&)> check) {
  Action a = make(Action::Kind::Inspect);
  a.inspect = std::move(check);
  return a;
}

}  // namespace act

Script::Script() : previous_(installed()) { installed() = this; }

// Delegates to the default constructor first, so the script is installed before its actions are
// stored.
Script::Script(std::initializer_list<Action> actions) : Script() { actions_.assign(actions); }

Script::~Script() { installed() = previous_; }

Script& Script::then(Action action) {
  actions_.push_back(std::move(action));
  return *this;
}

// next_ never passes actions_.size(), since next() stops there, so the subtraction cannot wrap.
std::size_t Script::remaining() const { return actions_.size() - next_; }

Script* Script::active() { return installed(); }

std::optional<Action> Script::next() {
  if (next_ >= actions_.size()) return std::nullopt;
  // Returns a copy, so the actions stay in actions_ and next_ alone marks progress.
  return actions_[next_++];
}

}  // namespace hb::gui
