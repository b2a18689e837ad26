// Reading events: the local event loop, keys and close, and scripted actions.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <stdexcept>

#include "gui/qt_util.h"
#include "gui/script.h"
#include "gui/table_model.h"
#include "gui/window_impl.h"

namespace hb::gui {

using detail::qs;
using detail::Realised;

namespace detail {

// The callback is stored and called for each key press of the widgets the filter watches.
KeyFilter::KeyFilter(std::function<bool(QObject*, QKeyEvent*)> on_key, QObject* parent)
    : QObject(parent), on_key_(std::move(on_key)) {}

// Only key presses reach the callback. A true result consumes the key, and anything else passes on
// to the widget.
bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && on_key_(watched, static_cast<QKeyEvent*>(event))) return true;
  return QObject::eventFilter(watched, event);
}

HostWidget::HostWidget(Window::Impl& impl) : QWidget(nullptr), impl_(impl) {}

void HostWidget::closeEvent(QCloseEvent* event) {
  // The widgets stay until the program closes the window, so the handler of
  // the close event can still read what the form holds.
  event->ignore();
  // The close becomes an ordinary event in the queue and ends a waiting read().
  impl_.push(std::string(WINDOW_CLOSED));
}

void HostWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Return reaches the host when no child has consumed it. It goes through raise(), so a key set
  // in return_key is treated like any other element event.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !impl_.options.return_key.empty()) {
    impl_.raise(impl_.options.return_key);
    event->accept();
    return;
  }
  // Escape closes only modal windows; elsewhere the key passes on to the default handling.
  if (key == Qt::Key_Escape && impl_.options.modal) {
    impl_.push(std::string(WINDOW_CLOSED));
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace detail

// Only Return and Enter are handled; a false result lets every other key through unchanged.
bool Window::Impl::on_key(QObject* watched_object, QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  // Return on a focused button presses that button, as Space does.
  if (auto* button = qobject_cast<QPushButton*>(watched_object)) {
    button->click();
    return true;
  }
  auto it = watched.find(watched_object);
  if (it == watched.end()) return false;
  // Return in a watched field raises an event only when that element binds the Return key.
  auto element = elements.find(it->second);
  if (element == elements.end() || !element->second.bind_return_key) return false;
  raise(it->second);
  return true;
}

Window::Window(Layout layout, WindowOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  // The Qt application must already exist before any window is built.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    throw std::logic_error("a window needs the QApplication to exist first");
  }
  // The program never runs QApplication::exec(); closing its last window must
  // not end the event loops that read() runs.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  impl_->build(layout);
}

// Queued events come first, in FIFO order, each with the values read at that moment. After the
// window closes, read() returns the close event with the values saved last. Under a script,
// actions are performed until one queues an event. Otherwise a local event loop runs until push()
// ends it through loop.
Event Window::read() {
  Impl& d = *impl_;
  Script* script = Script::active();
  if (script) script->note_read(d.options.title);
  while (true) {
    if (!d.pending.empty()) {
      std::string key = std::move(d.pending.front());
      d.pending.pop_front();
      return {std::move(key), values()};
    }
    if (d.closed) return {std::string(WINDOW_CLOSED), d.last_values};
    if (script) {
      std::optional<Action> action = script->next();
      // An exhausted script fails loudly instead of waiting for a user.
      if (!action) {
        throw std::logic_error("the script has no action left for the window '" + d.options.title + "'");
      }
      d.perform(*action, *this);
      continue;
    }
    QEventLoop loop;
    d.loop = &loop;
    loop.exec();
    d.loop = nullptr;
  }
}

void Window::Impl::perform(const Action& action, Window& window) {
  // The lookup refuses the same things a user could not do: closed windows, unknown keys, and
  // hidden or disabled elements.
  auto user_element = [&](const char* verb) -> const Realised& {
    auto it = elements.find(action.key);
    if (closed || it == elements.end()) {
      throw std::logic_error("cannot " + std::string(verb) + " " + action.key + ": the window '" +
                             options.title + "' has no such element");
    }
    const Realised& r = it->second;
    if (!r.outer->isVisibleTo(host)) {
      throw std::logic_error("cannot " + std::string(verb) + " " + action.key + ": it is hidden");
    }
    if (!r.widget->isEnabled()) {
      throw std::logic_error("cannot " + std::string(verb) + " " + action.key + ": it is disabled");
    }
    return r;
  };
  auto refuse = [&](const char* verb) {
    throw std::logic_error("cannot " + std::string(verb) + " " + action.key + " of this kind");
  };
  // A press event is sent straight to the widget, so it passes through the same event filters as a
  // real key.
  auto send_key = [](QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  };

  switch (action.kind) {
    case Action::Kind::Set: {
      const Realised& r = user_element("set");
      if (r.kind == Kind::Input) {
        static_cast<QLineEdit*>(r.widget)->setText(qs(action.text));
      } else if (r.kind == Kind::Combo) {
        auto* combo = static_cast<QComboBox*>(r.widget);
        const int index = combo->findText(qs(action.text));
        if (r.read_only) {
          // A read-only combo accepts only the text of an existing item, while an editable one
          // takes any text.
          if (index < 0) throw std::logic_error("'" + action.text + "' is not a choice of " + action.key);
          combo->setCurrentIndex(index);
        } else {
          combo->setEditText(qs(action.text));
        }
      } else if (r.kind == Kind::Multiline && !r.read_only) {
        static_cast<QPlainTextEdit*>(r.widget)->setPlainText(qs(action.text));
      } else {
        refuse("type into");
      }
      return;
    }
    case Action::Kind::Tick: {
      const Realised& r = user_element("tick");
      auto* check = qobject_cast<QCheckBox*>(r.widget);
      if (!check) refuse("tick");
      // The box is clicked only when its state differs, so it toggles and emits signals as a
      // user's click would.
      if (check->isChecked() != action.flag) check->click();
      return;
    }
    case Action::Kind::Select:
      select_rows(user_element("select rows of"), action.rows);
      return;
    case Action::Kind::Press: {
      auto* button = qobject_cast<QAbstractButton*>(user_element("press").widget);
      if (!button) refuse("press");
      button->click();
      return;
    }
    case Action::Kind::Enter: {
      const Realised& r = user_element("press Return in");
      QWidget* target = r.widget;
      // For an editable combo the Return goes to its line edit, the widget watch_keys registered.
      if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->isEditable())
        target = combo->lineEdit();
      target->setFocus(Qt::OtherFocusReason);
      send_key(target, Qt::Key_Return);
      return;
    }
    case Action::Kind::Activate: {
      const Realised& r = user_element("double-click");
      auto* view = qobject_cast<QTableView*>(r.widget);
      if (!view || action.rows.empty()) refuse("double-click a row of");
      // The row is selected first, then doubleClicked is emitted for its first column.
      select_rows(r, {action.rows.front()});
      emit view->doubleClicked(view->model()->index(action.rows.front(), 0));
      return;
    }
    case Action::Kind::Escape: {
      if (closed) throw std::logic_error("cannot press Escape: the window is closed");
      // Escape goes to the focused widget, or to the host if nothing has focus; if unconsumed it
      // can reach HostWidget::keyPressEvent.
      QWidget* target = host->focusWidget() ? host->focusWidget() : host;
      send_key(target, Qt::Key_Escape);
      return;
    }
    case Action::Kind::Close:
      if (closed) throw std::logic_error("cannot close the window '" + options.title + "' twice");
      // close() runs closeEvent, which queues the closed event instead of destroying the widgets.
      host->close();
      return;
    case Action::Kind::ExpectWindow:
      if (action.text != options.title) {
        throw std::logic_error("expected the window '" + action.text + "', but '" + options.title +
                               "' is reading");
      }
      return;
    case Action::Kind::Inspect:
      // An empty inspect callback is skipped.
      if (action.inspect) action.inspect(window);
      return;
  }
}

}  // namespace hb::gui
