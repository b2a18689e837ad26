/*
 * Turns the gui layer's plain style values (colours, fonts, colour pairs) into Qt colours, fonts
 * and button style sheets, and keeps a process-wide list of open toolkit windows. Font conversion
 * first registers family substitutions once, so the program's SANS and MONO names resolve to
 * installed faces. The window list holds guarded pointers. add_live_window appends a window,
 * remove_live_window drops it together with any destroyed entries, and innermost_window searches
 * from the newest end for a window still visible.
 */
#include "gui/qt_util.h"

#include <QFontMetrics>
#include <QPointer>
#include <vector>

#include "gui/theme.h"

namespace hb::gui::detail {
namespace {

// Once per process: the program names classic families; point them at faces
// that exist on the machine, falling back through common equivalents.
void register_substitutions() {
  // The lambda initialising a function-local static runs once per process, thread-safely under C++
  // static initialisation rules.
  static const bool done = [] {
    QFont::insertSubstitutions(SANS, {"Liberation Sans", "Arial", "Nimbus Sans", "DejaVu Sans"});
    QFont::insertSubstitutions(MONO, {"Liberation Mono", "Courier", "Nimbus Mono PS", "DejaVu Sans Mono"});
    return true;
  }();
  (void)done;
}

}  // namespace

QColor to_qcolor(const Colour& colour) {
  // An empty colour gives a default-constructed, invalid QColor.
  if (colour.empty()) return {};
  return QColor(QString::fromStdString(colour));
}

QFont to_qfont(const Font& font, const QFont& base) {
  register_substitutions();
  QFont f = base;
  if (!font.family.empty()) {
    f.setFamily(qs(font.family));
    // The style hint lets Qt pick a fixed-pitch or sans face when none of the listed families is
    // installed.
    f.setStyleHint(font.family == MONO ? QFont::TypeWriter : QFont::SansSerif);
  }
  if (font.size > 0) f.setPointSize(font.size);
  // Bold and italic always come from font, unlike family and size, so base's weight and slant are
  // overwritten.
  f.setBold(font.bold);
  f.setItalic(font.italic);
  return f;
}

int char_width(const QFont& font) { return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')); }

int line_height(const QFont& font) { return QFontMetrics(font).lineSpacing(); }

QString literal_caption(const std::string& text) {
  QString caption = qs(text);
  // Doubling turns "A & B" into "A && B", which Qt displays as "A & B".
  caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return caption;
}

QString button_style(const ColourPair& colours) {
  const ColourPair& theme = current_theme().button;
  QColor text = to_qcolor(colours.text.empty() ? theme.text : colours.text);
  QColor back = to_qcolor(colours.background.empty() ? theme.background : colours.background);
  // These fixed colours apply when both the pair and the theme leave a part empty or unreadable.
  if (!text.isValid()) text = QColor("#10231C");
  if (!back.isValid()) back = QColor("#E7F2EC");
  QColor faded = text;
  faded.setAlphaF(0.45f);
  QColor faded_back = back;
  faded_back.setAlphaF(0.55f);
  auto css = [](const QColor& c) { return c.name(QColor::HexArgb); };
  // The disabled state shows the text at 45% opacity and the fill at 55%, while hover and press
  // lighten or darken the fill.
  return QStringLiteral(
             "QPushButton { color: %1; background-color: %2; border: 2px solid %2; border-radius: 3px;"
             " padding: 3px 8px; }"
             "QPushButton:hover { background-color: %3; border-color: %3; }"
             "QPushButton:pressed { background-color: %4; border-color: %4; }"
             "QPushButton:focus { border: 2px dotted %5; }"
             "QPushButton:disabled { color: %6; background-color: %7; border-color: %7; }")
      .arg(css(text), css(back), css(back.lighter(112)), css(back.darker(115)), css(text.lighter(130)),
           css(faded), css(faded_back));
}

QColor faded(const QColor& text, const QColor& background) {
  if (!background.isValid()) {
    QColor c = text;
    c.setAlphaF(0.45f);
    return c;
  }
  // Weighted 45 to 55 toward the background and truncated: text 0 with background 200 gives
  // (0*45+200*55)/100 = 110.
  const auto mix = [](int a, int b) { return (a * 45 + b * 55) / 100; };
  return QColor(mix(text.red(), background.red()), mix(text.green(), background.green()),
                mix(text.blue(), background.blue()));
}

namespace {
std::vector<QPointer<QWidget>>& live_windows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}
}  // namespace

void add_live_window(QWidget* host) { live_windows().emplace_back(host); }

void remove_live_window(QWidget* host) {
  auto& windows = live_windows();
  // Removes every entry equal to host, plus any whose window is already destroyed, which QPointer
  // reports as null.
  std::erase_if(windows, [host](const QPointer<QWidget>& w) { return w.isNull() || w.data() == host; });
}

QWidget* innermost_window() {
  auto& windows = live_windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    // Hidden windows are skipped but not removed, so a window shown again becomes a candidate once
    // more.
    if (!it->isNull() && (*it)->isVisible()) return it->data();
  }
  return nullptr;
}

}  // namespace hb::gui::detail
