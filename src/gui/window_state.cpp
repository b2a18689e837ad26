// Reading a realised window's values and changing its elements in place.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <algorithm>
#include <stdexcept>

#include "gui/canvas_widget.h"
#include "gui/qt_util.h"
#include "gui/table_model.h"
#include "gui/window_impl.h"

namespace hb::gui {

using detail::qs;
using detail::Realised;
using detail::ss;

namespace {

// Collapses the model indexes to ascending, distinct row numbers, because a selection can name the
// same row more than once; {3, 1, 3} becomes {1, 3}.
Rows sorted_rows(const QModelIndexList& indexes) {
  Rows rows;
  for (const QModelIndex& index : indexes) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

QAbstractItemView* item_view(const Realised& r) { return qobject_cast<QAbstractItemView*>(r.widget); }

// Stops signals of programmatic changes from being taken for the user's.
struct Quiet {
  // Scoped guard: while one is alive the counter is above zero, so raise() drops the events Qt
  // emits for changes made in code. Guards nest, because each one undoes only its own increment.
  explicit Quiet(int& counter) : counter_(counter) { ++counter_; }
  ~Quiet() { --counter_; }
  int& counter_;
};

// A read-only drop-down with nothing chosen reads as an empty string; an editable one returns its
// current text, which is what the user typed.
std::string combo_value(const QComboBox* combo, bool read_only) {
  if (read_only && combo->currentIndex() < 0) return {};
  return ss(combo->currentText());
}

// findText needs an exact match, and on a miss the index becomes -1. With items {a, b} and value
// c, a read-only box is left with nothing chosen and reads back empty, while an editable one shows
// c as typed text.
void set_combo_value(QComboBox* combo, bool read_only, const std::string& value) {
  const int index = combo->findText(qs(value));
  combo->setCurrentIndex(index);
  if (!read_only && index < 0) combo->setEditText(qs(value));
}

}  // namespace

// ---- Impl helpers ---------------------------------------------------------------

void Window::Impl::raise(const std::string& key) {
  if (suppress > 0 || closed) return;
  push(key);
}

// Queues the key and, if a loop is running, quits it, so control returns to the code that started
// the loop with the key waiting in pending.
void Window::Impl::push(const std::string& key) {
  pending.push_back(key);
  if (loop) loop->quit();
}

bool Window::Impl::wants_events(const std::string& key) const {
  auto it = elements.find(key);
  return it != elements.end() && it->second.events;
}

// The closed test comes first because closing empties elements; a closed window then reports
// itself as closed rather than reporting every key as missing.
const Realised& Window::Impl::at(const std::string& key) const {
  if (closed) throw std::logic_error("the window '" + options.title + "' is closed");
  auto it = elements.find(key);
  if (it == elements.end()) {
    throw std::invalid_argument("the window '" + options.title + "' has no element " + key);
  }
  return it->second;
}

// Input, combo and multiline kinds give strings, checks give a bool, and tables or list boxes give
// their selected rows, ascending and distinct. Any other kind gives an empty string.
Value Window::Impl::value_of(const Realised& r) const {
  switch (r.kind) {
    case Kind::Input:
      return ss(static_cast<QLineEdit*>(r.widget)->text());
    case Kind::Combo:
      return combo_value(static_cast<QComboBox*>(r.widget), r.read_only);
    case Kind::Check:
      return static_cast<QCheckBox*>(r.widget)->isChecked();
    case Kind::Table:
    case Kind::Listbox:
      return sorted_rows(item_view(r)->selectionModel()->selectedRows());
    case Kind::Multiline:
      return ss(static_cast<QPlainTextEdit*>(r.widget)->toPlainText());
    default:
      return std::string();
  }
}

// Walks order so that only value-bearing kinds are collected; text, buttons, frames and other
// kinds are left out of the result.
Values Window::Impl::current_values() const {
  Values values;
  for (const std::string& key : order) {
    const Realised& r = elements.at(key);
    switch (r.kind) {
      case Kind::Input:
      case Kind::Combo:
      case Kind::Check:
      case Kind::Table:
      case Kind::Listbox:
      case Kind::Multiline:
        values.emplace(key, value_of(r));
        break;
      default:
        break;
    }
  }
  return values;
}

// Every row is checked before the view is touched, so a bad row throws and leaves the old
// selection intact; with 5 rows, {2, 7} throws for row 7. An empty list passes every check, even
// for Selection::None, and clears the selection.
void Window::Impl::select_rows(const Realised& r, const Rows& rows) {
  QAbstractItemView* view = item_view(r);
  if (!view) throw std::invalid_argument("only tables and list boxes have rows to select");
  QAbstractItemModel* model = view->model();
  const int count = model->rowCount();
  const std::string name = ss(view->objectName());
  for (int row : rows) {
    if (row < 0 || row >= count) {
      throw std::invalid_argument("row " + std::to_string(row) + " is outside " + name + " (" +
                                  std::to_string(count) + " rows)");
    }
  }
  if (r.selection == Selection::None && !rows.empty()) {
    throw std::invalid_argument(name + " allows no selection");
  }
  if (r.selection == Selection::Single && rows.size() > 1) {
    throw std::invalid_argument(name + " allows one selected row only");
  }
  QItemSelection selection;
  // Each row is selected from column 0 to the last column; the max keeps the range at column 0
  // when the model has no columns.
  const int last_column = std::max(model->columnCount() - 1, 0);
  for (int row : rows) selection.select(model->index(row, 0), model->index(row, last_column));
  view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.empty()) {
    QModelIndex first = model->index(rows.front(), 0);
    view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    view->scrollTo(first);
  }
}

// ---- Window -------------------------------------------------------------------------

Window::~Window() = default;
Window::Window(Window&&) noexcept = default;
Window& Window::operator=(Window&&) noexcept = default;

// After close() this is the snapshot that close() took. host_gone() takes no snapshot, so in that
// case it returns whatever last_values already held.
Values Window::values() const { return impl_->closed ? impl_->last_values : impl_->current_values(); }

void Window::update(const std::string& key, const Update& change) {
  Impl& d = *impl_;
  auto it = d.elements.find(key);
  (void)d.at(key);
  Realised& r = it->second;
  // Everything below runs with events suppressed, so signals fired by these changes are not queued
  // as user actions.
  Quiet quiet(d.suppress);
  auto refuse = [&](const char* what) {
    throw std::invalid_argument("element " + key + " cannot take a new " + what);
  };

  // Parts are applied in a fixed order. Items and rows come before value and selected, so a new
  // value can match a new item and selected rows are checked against the new row count. A refusal
  // throws after any earlier parts have already been applied.
  if (change.items) {
    if (auto* combo = qobject_cast<QComboBox*>(r.widget)) {
      // An editable drop-down keeps what was typed; a read-only one keeps its
      // choice when the new list still holds it.
      const std::string kept = combo_value(combo, r.read_only);
      combo->clear();
      for (const auto& item : *change.items) combo->addItem(qs(item));
      set_combo_value(combo, r.read_only, kept);
    } else if (auto* list = qobject_cast<QListWidget*>(r.widget)) {
      list->clear();
      for (const auto& item : *change.items) list->addItem(qs(item));
    } else {
      refuse("list of items");
    }
  }
  if (change.rows) {
    if (!r.model) refuse("set of table rows");
    r.model->set_rows(*change.rows);
  }
  if (change.value) {
    const QString text = qs(*change.value);
    switch (r.kind) {
      case Kind::Text:
        static_cast<QLabel*>(r.widget)->setText(text);
        break;
      case Kind::Button:
      case Kind::FileBrowse:
        // Captions pass through literal_caption rather than being set as raw text; text() turns
        // doubled ampersands back into single ones when it reads them.
        static_cast<QPushButton*>(r.widget)->setText(detail::literal_caption(*change.value));
        break;
      case Kind::Input:
        static_cast<QLineEdit*>(r.widget)->setText(text);
        break;
      case Kind::Combo:
        set_combo_value(static_cast<QComboBox*>(r.widget), r.read_only, *change.value);
        break;
      case Kind::Check:
        static_cast<QCheckBox*>(r.widget)->setText(detail::literal_caption(*change.value));
        break;
      case Kind::Multiline:
        static_cast<QPlainTextEdit*>(r.widget)->setPlainText(text);
        break;
      default:
        refuse("value");
    }
  }
  if (change.checked) {
    auto* check = qobject_cast<QCheckBox*>(r.widget);
    if (!check) refuse("tick");
    check->setChecked(*change.checked);
  }
  if (change.selected) d.select_rows(r, *change.selected);
  if (change.colours) {
    // The colours are stored on the element as well as applied, because input_style builds its
    // sheet from r and buttons keep the full pair in r.button.
    r.colour = change.colours->text;
    r.background = change.colours->background;
    if (r.kind == Kind::Button || r.kind == Kind::FileBrowse) {
      r.button = *change.colours;
      r.widget->setStyleSheet(detail::button_style(r.button));
    } else if (r.kind == Kind::Input) {
      r.widget->setStyleSheet(detail::input_style(r));
    } else {
      // Widgets that show data or take text are styled as inputs; the rest, such as labels and
      // frames, are not.
      const bool input = r.kind == Kind::Combo || r.kind == Kind::Table || r.kind == Kind::Listbox ||
                         r.kind == Kind::Multiline;
      detail::set_colours(r.widget, r.colour, r.background, input);
    }
  }
  if (change.tooltip) r.widget->setToolTip(qs(*change.tooltip));
  if (change.disabled) r.widget->setEnabled(!*change.disabled);
  // Visibility acts on outer, and is_visible reads outer too, while the enabled state and the
  // tooltip act on the inner widget.
  if (change.visible) r.outer->setVisible(*change.visible);
}

void Window::draw(const std::string& key, const DisplayList& shapes) {
  const Realised& r = impl_->at(key);
  // Draw, erase and drawing work only on canvas elements and throw invalid_argument for any other
  // key.
  if (!r.canvas) throw std::invalid_argument(key + " is not a canvas");
  r.canvas->add(shapes);
}

void Window::erase(const std::string& key) {
  const Realised& r = impl_->at(key);
  if (!r.canvas) throw std::invalid_argument(key + " is not a canvas");
  r.canvas->clear();
}

const DisplayList& Window::drawing(const std::string& key) const {
  const Realised& r = impl_->at(key);
  if (!r.canvas) throw std::invalid_argument(key + " is not a canvas");
  return r.canvas->shapes();
}

// Marks the window closed without taking a values snapshot or deleting host, then quits a running
// loop so a waiting caller returns.
void Window::Impl::host_gone() {
  if (closed) return;
  closed = true;
  pending.clear();
  elements.clear();
  watched.clear();
  host = nullptr;
  if (loop) loop->quit();
}

void Window::close() {
  Impl& d = *impl_;
  if (d.closed) return;
  // The snapshot must be taken before elements is cleared, because current_values reads every
  // element.
  d.last_values = d.current_values();
  d.closed = true;
  d.pending.clear();
  d.elements.clear();
  d.watched.clear();
  detail::remove_live_window(d.host);
  // host is deleted only while host_alive is set. Either way the pointer is cleared afterwards, so
  // the size and image calls return empty results.
  if (d.host_alive) delete d.host;
  d.host = nullptr;
}

bool Window::is_closed() const { return impl_->closed; }

const std::string& Window::title() const { return impl_->options.title; }

bool Window::has(const std::string& key) const { return !impl_->closed && impl_->elements.count(key) > 0; }

bool Window::is_visible(const std::string& key) const {
  // isVisibleTo(host) answers whether the element would show once the host is shown, so it works
  // before the window appears.
  return impl_->at(key).outer->isVisibleTo(impl_->host);
}

bool Window::is_enabled(const std::string& key) const { return impl_->at(key).widget->isEnabled(); }

Value Window::value(const std::string& key) const { return impl_->value_of(impl_->at(key)); }

std::string Window::text(const std::string& key) const {
  const Realised& r = impl_->at(key);
  switch (r.kind) {
    case Kind::Text:
      return ss(static_cast<QLabel*>(r.widget)->text());
    case Kind::Button:
    case Kind::FileBrowse:
    case Kind::Check:
      return ss(
          static_cast<QAbstractButton*>(r.widget)->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    case Kind::Frame:
      if (auto* group = qobject_cast<QGroupBox*>(r.widget)) return ss(group->title());
      return {};
    case Kind::Input:
    case Kind::Combo:
    case Kind::Multiline:
      // value_of returns a string for these three kinds, so std::get cannot throw here.
      return std::get<std::string>(impl_->value_of(r));
    default:
      return {};
  }
}

std::vector<std::string> Window::items(const std::string& key) const {
  const Realised& r = impl_->at(key);
  std::vector<std::string> out;
  if (auto* combo = qobject_cast<QComboBox*>(r.widget)) {
    for (int i = 0; i < combo->count(); ++i) out.push_back(ss(combo->itemText(i)));
  } else if (auto* list = qobject_cast<QListWidget*>(r.widget)) {
    for (int i = 0; i < list->count(); ++i) out.push_back(ss(list->item(i)->text()));
  }
  return out;
}

std::size_t Window::row_count(const std::string& key) const {
  const Realised& r = impl_->at(key);
  if (r.model) return r.model->row_total();
  if (auto* list = qobject_cast<QListWidget*>(r.widget)) return static_cast<std::size_t>(list->count());
  return 0;
}

std::vector<std::string> Window::row(const std::string& key, std::size_t index) const {
  const Realised& r = impl_->at(key);
  if (!r.model) throw std::invalid_argument(key + " is not a table");
  return r.model->row(index);
}

std::string Window::focused_key() const {
  if (impl_->closed) return {};
  // Climbs from the focused widget toward host and returns the first ancestor whose object name is
  // an element key, so focus inside a compound element still names that element.
  for (QWidget* w = impl_->host->focusWidget(); w && w != impl_->host; w = w->parentWidget()) {
    std::string name = ss(w->objectName());
    if (!name.empty() && impl_->elements.count(name)) return name;
  }
  return {};
}

PixelSize Window::natural_size() const {
  if (!impl_->host) return {};
  QSize s = impl_->host->sizeHint();
  return {s.width(), s.height()};
}

PixelSize Window::size() const {
  if (!impl_->host) return {};
  return {impl_->host->width(), impl_->host->height()};
}

std::optional<PixelSize> Window::screen_size() const {
  // With no host the primary screen is measured; nullopt comes back only when no screen is
  // available.
  QScreen* screen = impl_->host ? impl_->host->screen() : QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  QSize s = screen->size();
  return PixelSize{s.width(), s.height()};
}

void Window::resize(PixelSize size) {
  if (impl_->host) impl_->host->resize(size.width, size.height);
}

bool Window::save_png(const std::string& path) const {
  QWidget* host = impl_->host;
  if (!host) return false;
  // A hidden window has not been laid out, so it is polished, its layout is activated and it is
  // resized to its size hint before the grab, which then captures it at its natural size.
  if (!host->isVisible()) {
    host->ensurePolished();
    if (host->layout()) host->layout()->activate();
    host->resize(host->sizeHint());
  }
  QPixmap image = host->grab();
  return !image.isNull() && image.save(qs(path), "PNG");
}

QWidget* Window::widget() const { return impl_->host; }

QWidget* Window::element_widget(const std::string& key) const {
  if (impl_->closed) return nullptr;
  auto it = impl_->elements.find(key);
  return it == impl_->elements.end() ? nullptr : it->second.widget;
}

}  // namespace hb::gui
