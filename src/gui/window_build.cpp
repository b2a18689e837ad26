// Realising a Layout: one widget per element, rows as horizontal boxes inside
// vertical ones, sizes in characters turned into pixels from the fonts.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <stdexcept>

#include "gui/canvas_widget.h"
#include "gui/popups.h"
#include "gui/qt_util.h"
#include "gui/select_on_focus.h"
#include "gui/theme.h"
#include "gui/window_impl.h"

namespace hb::gui {
namespace {

using detail::char_width;
using detail::line_height;
using detail::qs;
using detail::Realised;
using detail::to_qcolor;

// Pixel defaults, used when the box's spacing is negative or the window options give no margins.
constexpr int DEFAULT_SPACING_X = 6;
constexpr int DEFAULT_SPACING_Y = 4;
constexpr int DEFAULT_MARGIN = 8;

// A Push or Separator stretches along its own direction: a horizontal one takes the row's spare
// width, and a vertical one the column's spare height.
bool expands_x(const Element& e) {
  return e.expand_x || (!e.vertical && (e.kind == Kind::Push || e.kind == Kind::Separator));
}
bool expands_y(const Element& e) {
  return e.expand_y || (e.vertical && (e.kind == Kind::Push || e.kind == Kind::Separator));
}

// Returns the first of the two colours that converts to a valid QColor, else the fallback.
QColor pick(const Colour& first, const Colour& second, const QColor& fallback) {
  QColor c = to_qcolor(first);
  if (c.isValid()) return c;
  c = to_qcolor(second);
  return c.isValid() ? c : fallback;
}

// Any justification other than Centre and Right aligns left.
Qt::Alignment alignment(Justify j) {
  switch (j) {
    case Justify::Centre:
      return Qt::AlignHCenter;
    case Justify::Right:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}

// Any selection other than None and Single allows extended selection.
QAbstractItemView::SelectionMode selection_mode(Selection s) {
  switch (s) {
    case Selection::None:
      return QAbstractItemView::NoSelection;
    case Selection::Single:
      return QAbstractItemView::SingleSelection;
    default:
      return QAbstractItemView::ExtendedSelection;
  }
}

// Width given in characters (0: leave natural), fixed unless it may expand.
void size_in_chars(QWidget* w, const Element& e, int extra) {
  // The pixel width is the font's character width times the count, plus padding for the widget's
  // frame. For example, 7-pixel characters, 10 characters and an extra of 4 give 74 pixels. The
  // result is a minimum when the element expands, and fixed otherwise.
  if (e.width > 0) {
    int px = char_width(w->font()) * e.width + extra;
    if (e.expand_x) {
      w->setMinimumWidth(px);
    } else {
      w->setFixedWidth(px);
    }
  }
  // Each call changes one direction of the size policy and keeps the other direction as it was.
  if (e.expand_x) w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
  if (e.expand_y) w->setSizePolicy(w->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

}  // namespace

namespace detail {

// A text colour goes to the window, text and button text roles. Its disabled form is faded toward
// the background behind it. An input puts its background in the Base role, any other widget in the
// Window role.
void set_colours(QWidget* widget, const Colour& text, const Colour& background, bool input) {
  QPalette pal = widget->palette();
  QColor fg = to_qcolor(text);
  QColor bg = to_qcolor(background);
  if (fg.isValid()) {
    // A disabled control must look disabled: its own colour fades.
    const QColor behind =
        bg.isValid() ? bg : pal.color(QPalette::Active, input ? QPalette::Base : QPalette::Window);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      pal.setColor(role, fg);
      pal.setColor(QPalette::Disabled, role, faded(fg, behind));
    }
  }
  if (bg.isValid()) {
    pal.setColor(input ? QPalette::Base : QPalette::Window, bg);
    // A plain widget paints its Window colour only with auto fill on; inputs paint their Base
    // themselves.
    if (!input) widget->setAutoFillBackground(true);
  }
  widget->setPalette(pal);
}

// Colours are chosen in order from the element, then the theme, then the application palette. The
// border width is the element's own when it is 0 or more, else the theme's.
QString input_style(const Realised& r) {
  const Theme& theme = current_theme();
  const QPalette pal = QApplication::palette();
  QColor back = pick(r.background, theme.input_background, pal.color(QPalette::Base));
  QColor text = pick(r.colour, theme.input_text, pal.color(QPalette::Text));
  QColor border = pick(theme.input_border, {}, pal.color(QPalette::Mid));
  QColor focus = pick(theme.selection.background, {}, pal.color(QPalette::Highlight));
  QColor faded = text;
  faded.setAlphaF(0.5f);
  const int width = r.border >= 0 ? r.border : theme.border_width;
  QString edge =
      width > 0 ? QStringLiteral("%1px solid %2").arg(width).arg(border.name()) : QStringLiteral("none");
  return QStringLiteral(
             "QLineEdit { border: %1; background-color: %2; color: %3; padding: 2px 3px; }"
             "QLineEdit:focus { border-color: %4; }"
             "QLineEdit:disabled { color: %5; }")
      .arg(edge, back.name(), text.name(), focus.name(), faded.name(QColor::HexArgb));
}

}  // namespace detail

// The host is deleted only while the QPointer still holds it, which avoids deleting it twice.
Window::Impl::~Impl() {
  detail::remove_live_window(host);
  // A child window goes with its parent; it may be gone already.
  if (host_alive) delete host;
}

// The order matters. The host and its flags come before the rows, rows before the browse checks,
// and the final size before positioning and showing. Focus is set last, once all widgets exist.
void Window::Impl::build(Layout& layout) {
  host = new detail::HostWidget(*this);
  host_alive = host;
  QObject::connect(host, &QObject::destroyed, [this] { host_gone(); });
  // A modal window is a dialog of the window it blocks: the window manager
  // keeps it over that window, centred, without minimise or maximise.
  QWidget* owner = options.modal ? detail::innermost_window() : nullptr;
  // Without an owner the host is a top-level window; with one it becomes a dialog of that window.
  Qt::WindowFlags flags = owner ? Qt::Dialog : Qt::Window;
  // CustomizeWindowHint with only the title hint drops the system buttons, including close. A
  // window with no owner gets its minimise button back.
  if (!options.close_box) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!owner) flags |= Qt::WindowMinimizeButtonHint;
  }
  if (options.keep_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (owner) {
    host->setParent(owner, flags);
  } else {
    host->setWindowFlags(flags);
  }
  host->setWindowTitle(qs(options.title));
  if (!options.icon.empty()) {
    QIcon icon(qs(options.icon));
    // An icon that fails to load is null and leaves the default icon in place.
    if (!icon.isNull()) host->setWindowIcon(icon);
  }
  if (options.modal) host->setWindowModality(Qt::ApplicationModal);
  if (options.font) host->setFont(detail::to_qfont(*options.font, host->font()));
  detail::set_colours(host, {}, options.background, false);

  // The filter is a child of the host, so it is destroyed with it.
  keys = new detail::KeyFilter([this](QObject* o, QKeyEvent* e) { return on_key(o, e); }, host);
  auto* column = new QVBoxLayout(host);
  // Without margins in the options, each side gets DEFAULT_MARGIN, which is 8 pixels.
  Pad m = options.margins.value_or(pad(DEFAULT_MARGIN));
  column->setContentsMargins(m.left, m.top, m.right, m.bottom);
  add_rows(layout, host, column, BoxSpec{});

  // Browse targets are checked only after every row exists, since a target may come later in the
  // layout than its button. This check is also what lets the browse click handler cast a target
  // that is not a QLineEdit to a QComboBox.
  for (const auto& [key, r] : elements) {
    if (r.kind != Kind::FileBrowse) continue;
    auto target = elements.find(r.target);
    bool ok = target != elements.end() && (target->second.kind == Kind::Input ||
                                           (target->second.kind == Kind::Combo && !target->second.read_only));
    if (!ok)
      throw std::invalid_argument("browse button " + key + " writes into " + r.target +
                                  ", which is no input");
  }
  // A window that cannot be resized is held at its layout's size.
  if (!options.resizable) column->setSizeConstraint(QLayout::SetFixedSize);
  // The natural size, unclamped: adjustSize() would cap a window at two thirds
  // of the screen, and fitting a window on the screen is the caller's rule.
  column->activate();
  // The layout must be activated before sizeHint reflects the rows.
  host->resize(host->sizeHint());
  if (owner) {
    const QRect frame = owner->frameGeometry();
    // The dialog is centred on its owner's frame, title bar included.
    host->move(frame.center() - QPoint(host->width() / 2, host->height() / 2));
  }
  if (options.show) {
    host->show();
    // Only shown windows are registered as live.
    detail::add_live_window(host);
  }
  focus_first_input();
}

// Each Row becomes a horizontal box added to the given vertical column. Spacing falls back to the
// defaults when the box gives a negative value.
void Window::Impl::add_rows(Layout& layout, QWidget* parent, QBoxLayout* column, const BoxSpec& box) {
  column->setSpacing(box.spacing_y >= 0 ? box.spacing_y : DEFAULT_SPACING_Y);
  bool column_stretches = false;
  // One-line texts given the same width at the same place in their rows form
  // a column: a text too wide for it widens the whole column, so every row
  // stays in line.
  std::map<std::pair<std::size_t, int>, std::vector<QWidget*>> text_columns;
  for (Row& row : layout) {
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(box.spacing_x >= 0 ? box.spacing_x : DEFAULT_SPACING_X);
    bool row_stretches_x = false;
    bool row_stretches_y = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
      Element& e = row[i];
      const bool ex = expands_x(e);
      const bool ey = expands_y(e);
      QWidget* outer = add_element(e, parent);
      // Only expanding elements get stretch factor 1; the others keep their natural size.
      line->addWidget(outer, ex ? 1 : 0);
      // last_text is the label make_widget just made, even when padding wrapped it. The fixed
      // width therefore lands on the label itself.
      if (e.kind == Kind::Text && e.width > 0 && e.height <= 1 && !e.expand_x) {
        text_columns[{i, e.width}].push_back(last_text);
      }
      row_stretches_x = row_stretches_x || ex;
      row_stretches_y = row_stretches_y || ey;
    }
    // Rows pack to the left and columns to the top unless something in them
    // asks for the spare room.
    if (!row_stretches_x) line->addStretch(1);
    column->addLayout(line, row_stretches_y ? 1 : 0);
    column_stretches = column_stretches || row_stretches_y;
  }
  if (!column_stretches) column->addStretch(1);
  // Each member of a text column is fixed to the column's widest minimum. For example, three
  // labels of width 10 at index 0, where one widened itself to 84 pixels, all become 84 pixels
  // wide.
  for (const auto& [place, cells] : text_columns) {
    int widest = 0;
    for (QWidget* cell : cells) widest = std::max(widest, cell->minimumWidth());
    for (QWidget* cell : cells) cell->setFixedWidth(widest);
  }
}

// Keys must be unique, and buttons must have one. Every element is built, but only keyed ones are
// recorded in elements and order, so an element without a key can never be read or changed later.
QWidget* Window::Impl::add_element(Element& e, QWidget* parent) {
  if (!e.key.empty() && elements.count(e.key)) {
    throw std::invalid_argument("the key " + e.key + " is used by two elements");
  }
  if (e.key.empty() && (e.kind == Kind::Button || e.kind == Kind::FileBrowse)) {
    throw std::invalid_argument("the button '" + e.text + "' has no key, so pressing it could raise nothing");
  }
  Realised r;
  r.kind = e.kind;
  r.read_only = e.read_only;
  r.events = e.events;
  r.bind_return_key = e.bind_return_key;
  // A table takes its selection mode from its table spec, and every other kind from the element.
  r.selection = e.kind == Kind::Table ? e.table.selection : e.selection;
  r.button = e.button;
  r.colour = e.colour;
  r.background = e.background;
  r.border = e.border;
  r.target = e.target;
  r.file_types = e.file_types;

  QWidget* outer = nullptr;
  QWidget* inner_parent = parent;
  // Padding wraps the widget in a container whose margins are the padding. The container copies
  // the widget's size policy so that expanding still works.
  if (e.pad) {
    outer = new QWidget(parent);
    auto* wrap = new QHBoxLayout(outer);
    wrap->setContentsMargins(e.pad->left, e.pad->top, e.pad->right, e.pad->bottom);
    wrap->setSpacing(0);
    inner_parent = outer;
  }
  QWidget* w = make_widget(e, inner_parent, r);
  if (outer) {
    outer->layout()->addWidget(w);
    outer->setSizePolicy(w->sizePolicy());
  } else {
    outer = w;
  }
  if (!e.tooltip.empty()) w->setToolTip(qs(e.tooltip));
  if (e.disabled) w->setEnabled(false);
  // Hiding acts on the outer widget, so the padding hides along with the element.
  if (!e.visible) outer->setVisible(false);
  r.widget = w;
  r.outer = outer;
  if (!e.key.empty()) {
    w->setObjectName(qs(e.key));
    // r.widget and r.outer are filled in before the move, so the stored entry is complete.
    elements.emplace(e.key, std::move(r));
    order.push_back(e.key);
  }
  return outer;
}

// The shared filter sends the widget's keys to on_key, which uses this map to find the element's
// key.
void Window::Impl::watch_keys(QObject* widget, const std::string& key) {
  widget->installEventFilter(keys);
  watched[widget] = key;
}

QWidget* Window::Impl::make_widget(Element& e, QWidget* parent, Realised& r) {
  // The key is copied because the signal lambdas capture it by value and outlive e.
  const std::string key = e.key;
  // Fonts must be in place before sizes in characters are worked out.
  auto font_up = [&](QWidget* w) {
    if (e.font) w->setFont(detail::to_qfont(*e.font, w->font()));
  };
  switch (e.kind) {
    case Kind::Text: {
      auto* label = new QLabel(parent);
      font_up(label);
      label->setTextFormat(Qt::PlainText);
      label->setText(qs(e.text));
      label->setAlignment(alignment(e.justify) | Qt::AlignVCenter);
      detail::set_colours(label, e.colour, e.background, false);
      last_text = label;
      // A multi-line label wraps its words and is at least height lines tall.
      if (e.height > 1) {
        label->setWordWrap(true);
        label->setMinimumHeight(line_height(label->font()) * e.height);
        size_in_chars(label, e, 4);
      } else {
        // A label column keeps its width in characters, but a longer label
        // widens rather than being cut off.
        Element fitted = e;
        // The text's pixel width is rounded up to whole characters. For example, 75 pixels with
        // 7-pixel characters gives (75 + 6) / 7 = 11, so a width of 10 grows to 11.
        const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text()) + 4;
        const int chars = (needed + char_width(label->font()) - 1) / char_width(label->font());
        fitted.width = e.width > 0 ? std::max(e.width, chars) : 0;
        size_in_chars(label, fitted, 4);
      }
      return label;
    }
    case Kind::Button:
    case Kind::FileBrowse: {
      auto* button = new QPushButton(parent);
      font_up(button);
      button->setText(detail::literal_caption(e.text));
      // Auto-default stays off, so Return in a dialog does not press a button by Qt's
      // default-button rule; on_key handles Return instead.
      button->setAutoDefault(false);
      button->setCursor(Qt::PointingHandCursor);
      button->setStyleSheet(detail::button_style(e.button));
      size_in_chars(button, e, 24);
      // A width in characters is a minimum for buttons as for labels: a
      // caption wider than its box is never clipped.
      if (e.width > 0 && button->sizeHint().width() > button->minimumWidth() && !e.expand_x) {
        button->setFixedWidth(button->sizeHint().width());
      }
      watch_keys(button, key);
      if (e.kind == Kind::Button) {
        QObject::connect(button, &QPushButton::clicked, button, [this, key] { raise(key); });
      } else {
        // The target is looked up at click time. The chosen path replaces the field's text, and a
        // cancelled dialog leaves it unchanged. An event is raised only when the button has events
        // set.
        QObject::connect(button, &QPushButton::clicked, button, [this, key] {
          const Realised& self = elements.at(key);
          QWidget* target = elements.at(self.target).widget;
          auto* edit = qobject_cast<QLineEdit*>(target);
          if (!edit) edit = static_cast<QComboBox*>(target)->lineEdit();
          auto chosen = popup_open_file({}, self.file_types, detail::ss(edit->text()), {.title = "Open"});
          if (chosen) edit->setText(qs(*chosen));
          if (self.events) raise(key);
        });
      }
      return button;
    }
    case Kind::Input: {
      auto* edit = new QLineEdit(parent);
      font_up(edit);
      edit->setText(qs(e.text));
      edit->setAlignment(alignment(e.justify));
      // The style sheet is built from r, which add_element filled from the element before calling
      // here.
      edit->setStyleSheet(detail::input_style(r));
      size_in_chars(edit, e, 10 + 2 * std::max(e.border, 0));
      watch_keys(edit, key);
      detail::select_on_focus(edit);
      // Signals are connected only after the initial text is set, so building the window raises no
      // events. raise() drops changes made by the program itself.
      QObject::connect(edit, &QLineEdit::textChanged, edit, [this, key] {
        if (wants_events(key)) raise(key);
      });
      return edit;
    }
    case Kind::Combo: {
      auto* combo = new QComboBox(parent);
      font_up(combo);
      combo->setEditable(!e.read_only);
      for (const auto& item : e.items) combo->addItem(qs(item));
      detail::set_colours(combo, e.colour, e.background, true);
      // findText gives -1 when the text is not among the items.
      const int index = combo->findText(qs(e.text));
      if (e.read_only) {
        // A read-only combo with an unknown text ends up with index -1, so nothing is selected.
        combo->setCurrentIndex(index);
      } else {
        // Typing suggests matches in a list rather than completing in place,
        // so a new name is kept exactly as typed.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
        combo->setCurrentIndex(index);
        if (index < 0) combo->setEditText(qs(e.text));
        // The line edit is watched rather than the combo, because it is the widget that receives
        // the keys.
        watch_keys(combo->lineEdit(), key);
        detail::select_on_focus(combo->lineEdit(), combo);
      }
      size_in_chars(combo, e, 36);
      if (e.read_only) {
        // A read-only combo reports changes of index, and an editable one reports every change of
        // text.
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, key] {
          if (wants_events(key)) raise(key);
        });
      } else {
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this, key] {
          if (wants_events(key)) raise(key);
        });
      }
      return combo;
    }
    case Kind::Check: {
      auto* check = new QCheckBox(parent);
      font_up(check);
      check->setText(detail::literal_caption(e.text));
      check->setChecked(e.checked);
      detail::set_colours(check, e.colour, e.background, false);
      size_in_chars(check, e, 24);
      QObject::connect(check, &QCheckBox::toggled, check, [this, key] {
        if (wants_events(key)) raise(key);
      });
      return check;
    }
    case Kind::Table:
      return make_table(e, parent, r);
    case Kind::Listbox: {
      auto* list = new QListWidget(parent);
      font_up(list);
      for (const auto& item : e.items) list->addItem(qs(item));
      list->setSelectionMode(selection_mode(e.selection));
      detail::set_colours(list, e.colour, e.background, true);
      const int frame = 2 * list->frameWidth();
      if (e.width > 0) {
        // The width covers the characters, the frame on both sides, 8 pixels of padding and a
        // scroll bar.
        list->setFixedWidth(char_width(list->font()) * e.width + frame + 8 +
                            list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
      }
      // Each row takes a line of text plus 4 pixels, and the frame is added once.
      if (e.height > 0) list->setFixedHeight((line_height(list->font()) + 4) * e.height + frame);
      // r.widget must be set before select_rows, which reads it.
      r.widget = list;
      select_rows(r, e.selected);
      QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, key] {
        if (wants_events(key)) raise(key);
      });
      return list;
    }
    case Kind::Multiline: {
      auto* text = new QPlainTextEdit(parent);
      font_up(text);
      text->setReadOnly(e.read_only);
      text->setPlainText(qs(e.text));
      // The scroll bar is always shown, so the width worked out below already includes it and the
      // text never reflows when it appears.
      text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      detail::set_colours(text, e.colour, e.background, true);
      const int frame = 2 * text->frameWidth() + 2 * static_cast<int>(text->document()->documentMargin());
      if (e.width > 0) {
        text->setFixedWidth(char_width(text->font()) * e.width + frame +
                            text->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
      }
      if (e.height > 0) text->setFixedHeight(line_height(text->font()) * e.height + frame);
      // The view opens at the start of the text rather than at its end.
      text->moveCursor(QTextCursor::Start);
      QObject::connect(text, &QPlainTextEdit::textChanged, text, [this, key] {
        if (wants_events(key)) raise(key);
      });
      return text;
    }
    case Kind::Column:
    case Kind::Frame:
      return make_box(e, parent);
    case Kind::Canvas: {
      auto* canvas = new detail::CanvasWidget(e.pixel_width, e.pixel_height, parent);
      detail::set_colours(canvas, {}, e.background, false);
      canvas->add(e.drawing);
      r.canvas = canvas;
      return canvas;
    }
    case Kind::Separator: {
      auto* line = new QWidget(parent);
      line->setAutoFillBackground(true);
      QPalette pal = line->palette();
      // The line takes the element's colour, else the palette's Mid colour.
      pal.setColor(QPalette::Window, pick(e.colour, {}, pal.color(QPalette::Mid)));
      line->setPalette(pal);
      if (e.vertical) {
        line->setFixedWidth(1);
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
      } else {
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      }
      return line;
    }
    case Kind::Push: {
      auto* space = new QWidget(parent);
      detail::set_colours(space, {}, e.background, false);
      if (e.vertical) {
        space->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
      } else {
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
      }
      return space;
    }
  }
  // Reached only for a kind value that no case covers.
  throw std::invalid_argument("unknown element kind");
}

// Focus goes to the first keyed element, in reading order, that takes text and is visible and
// enabled. isVisibleTo(host) works even before the host is shown.
void Window::Impl::focus_first_input() {
  for (const std::string& key : order) {
    const Realised& r = elements.at(key);
    const bool takes_text =
        r.kind == Kind::Input || r.kind == Kind::Combo || (r.kind == Kind::Multiline && !r.read_only);
    if (takes_text && r.outer->isVisibleTo(host) && r.widget->isEnabled()) {
      r.widget->setFocus(Qt::OtherFocusReason);
      // The style draws focus rings only once the keyboard has moved the
      // focus; the field a window opens on shows its ring from the start.
      host->setAttribute(Qt::WA_KeyboardFocusChange, true);
      return;
    }
  }
  // Nothing to type into: the window itself holds the focus, so no button
  // (a sidebar entry, say) shows a focus ring until the user tabs to it.
  host->setFocus(Qt::OtherFocusReason);
}

}  // namespace hb::gui
