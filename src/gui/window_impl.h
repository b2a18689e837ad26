#pragma once
// The inside of gui::Window (gui layer only): the realised widgets by key, the
// queue of raised events and the host widget that catches close and keys.
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/window.h"

class QBoxLayout;
class QKeyEvent;

namespace hb::gui {
struct Action;
}

namespace hb::gui::detail {

class TableModel;
class CanvasWidget;

// One realised element with a key.
struct Realised {
  Kind kind = Kind::Text;
  QWidget* widget = nullptr;  // the element's own widget
  QWidget* outer = nullptr;   // what shows and hides it: the widget or its padding
  TableModel* model = nullptr;
  CanvasWidget* canvas = nullptr;
  bool read_only = false;
  bool events = false;
  bool bind_return_key = false;
  Selection selection = Selection::Single;
  ColourPair button;  // Button, FileBrowse
  Colour colour;      // as given by the element; empty: the theme's
  Colour background;
  int border = -1;  // Input
  std::string target;
  std::vector<FileType> file_types;
};

// Style sheet of a one-line input in the realised element's colours and border.
[[nodiscard]] QString input_style(const Realised& r);
// Sets a widget's text and background colours through its palette.
void set_colours(QWidget* widget, const Colour& text, const Colour& background, bool input);

// Calls back on key presses of the widgets it watches; true consumes the key.
class KeyFilter : public QObject {
 public:
  KeyFilter(std::function<bool(QObject*, QKeyEvent*)> on_key, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool(QObject*, QKeyEvent*)> on_key_;
};

// The top-level widget. A close from the user becomes an event instead of
// destroying the widgets, so the caller still reads the form's values.
class HostWidget : public QWidget {
 public:
  explicit HostWidget(Window::Impl& impl);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Window::Impl& impl_;
};

}  // namespace hb::gui::detail

namespace hb::gui {

struct Window::Impl {
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  explicit Impl(WindowOptions opts) : options(std::move(opts)) {}

  WindowOptions options;
  detail::HostWidget* host = nullptr;
  QPointer<QWidget> host_alive;  // null once the host is gone (with a parent window)
  QWidget* last_text = nullptr;  // the label make_widget made last
  std::map<std::string, detail::Realised> elements;
  std::vector<std::string> order;  // keys in reading order
  std::deque<std::string> pending;
  QEventLoop* loop = nullptr;
  int suppress = 0;  // > 0 while the program itself changes widgets
  bool closed = false;
  Values last_values;
  detail::KeyFilter* keys = nullptr;

  ~Impl();

  // The host was destroyed from outside (with the window it was a dialog
  // of): the window counts as closed from then on.
  void host_gone();

  // Queues an event unless the change came from the program.
  void raise(const std::string& key);
  // Queues an event whatever its source, and ends a waiting read().
  void push(const std::string& key);

  // Realisation (window_build.cpp).
  void build(Layout& layout);
  void add_rows(Layout& layout, QWidget* parent, QBoxLayout* column, const BoxSpec& box);
  QWidget* add_element(Element& e, QWidget* parent);
  QWidget* make_widget(Element& e, QWidget* parent, detail::Realised& r);
  QWidget* make_box(Element& e, QWidget* parent);
  QWidget* make_table(Element& e, QWidget* parent, detail::Realised& r);
  // True when the keyed element raises an event on each change of value.
  [[nodiscard]] bool wants_events(const std::string& key) const;
  void watch_keys(QObject* widget, const std::string& key);
  void focus_first_input();
  bool on_key(QObject* watched, QKeyEvent* event);
  std::map<QObject*, std::string> watched;  // widgets whose Return key is handled, by element key

  // Reading and changing (window_state.cpp).
  [[nodiscard]] const detail::Realised& at(const std::string& key) const;
  [[nodiscard]] Value value_of(const detail::Realised& r) const;
  [[nodiscard]] Values current_values() const;
  void select_rows(const detail::Realised& r, const Rows& rows);

  // Scripted actions (window_read.cpp).
  void perform(const Action& action, Window& window);
};

}  // namespace hb::gui
