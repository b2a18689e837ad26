/*
 * Keeps one process-wide Theme and turns it into the application's style, palette and font, and
 * reads the resources compiled into the program. apply_theme always stores the theme, so
 * current_theme answers even without a QApplication, but it touches the toolkit only while a
 * QApplication runs. Every resource read goes through load_resources, which registers the
 * compiled-in resources on its first call.
 */
#include "gui/theme.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "gui/qt_util.h"

// The compiled-in resources live in a static library; naming their
// initialiser keeps the linker from dropping them.
static void hb_init_gui_resources() { Q_INIT_RESOURCE(resources); }

namespace hb::gui {
namespace {

// A function-local static exists from its first use, whatever order other files initialise in.
Theme& theme_store() {
  static Theme theme;
  return theme;
}

void set_colour(QPalette& palette, QPalette::ColorRole role, const Colour& colour) {
  QColor c = detail::to_qcolor(colour);
  // A colour that converts to an invalid QColor leaves the standard palette's colour in place,
  // which is how an empty colour inherits.
  if (c.isValid()) palette.setColor(role, c);
}

}  // namespace

void apply_theme(const Theme& theme) {
  theme_store() = theme;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;

  // Fusion draws the same on every system and honours the palette.
  if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);

  // Starting from the style's standard palette gives every role the theme leaves empty a colour
  // that suits Fusion.
  QPalette palette = QApplication::style()->standardPalette();
  set_colour(palette, QPalette::Window, theme.background);
  set_colour(palette, QPalette::WindowText, theme.text);
  set_colour(palette, QPalette::Base, theme.input_background);
  set_colour(palette, QPalette::AlternateBase, theme.input_background);
  set_colour(palette, QPalette::Text, theme.input_text);
  set_colour(palette, QPalette::Button, theme.button.background);
  set_colour(palette, QPalette::ButtonText, theme.button.text);
  set_colour(palette, QPalette::ToolTipBase, theme.input_background);
  set_colour(palette, QPalette::ToolTipText, theme.text);
  set_colour(palette, QPalette::Highlight, theme.selection.background);
  set_colour(palette, QPalette::HighlightedText, theme.selection.text);
  // set_colour paints every group alike, so disabled controls would look
  // live: their text fades towards its background and inputs go flat.
  const QColor window = palette.color(QPalette::Active, QPalette::Window);
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  const QColor button = palette.color(QPalette::Active, QPalette::Button);
  palette.setColor(QPalette::Disabled, QPalette::WindowText,
                   detail::faded(palette.color(QPalette::Active, QPalette::WindowText), window));
  palette.setColor(QPalette::Disabled, QPalette::Text,
                   detail::faded(palette.color(QPalette::Active, QPalette::Text), base));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                   detail::faded(palette.color(QPalette::Active, QPalette::ButtonText), button));
  // A disabled input takes the window colour as its field, so it lies flat on its pane.
  palette.setColor(QPalette::Disabled, QPalette::Base, window);
  palette.setColor(QPalette::Disabled, QPalette::Button, detail::faded(button, window));
  QApplication::setPalette(palette);

  // Progress bars get a copy of the finished palette with the bar in Highlight and the trough in
  // Base and Window, registered by class name so only QProgressBar widgets use it.
  QPalette progress = palette;
  set_colour(progress, QPalette::Highlight, theme.progress.text);
  set_colour(progress, QPalette::Base, theme.progress.background);
  set_colour(progress, QPalette::Window, theme.progress.background);
  QApplication::setPalette(progress, "QProgressBar");

  // The running application font is passed in so the parts the theme's font leaves empty can keep
  // it.
  QApplication::setFont(detail::to_qfont(theme.font, QApplication::font()));
}

const Theme& current_theme() { return theme_store(); }

namespace {
void load_resources() {
  // The static's initialiser runs once, so the resources are registered on the first call only.
  static const bool loaded = [] {
    hb_init_gui_resources();
    return true;
  }();
  (void)loaded;
}
}  // namespace

QIcon app_icon() {
  load_resources();
  return QIcon(QStringLiteral(":/hearthbook.png"));
}

std::optional<std::string> embedded_file(const std::string& name) {
  load_resources();
  QFile file(":/" + QString::fromStdString(name));
  // A name with no embedded file fails to open and gives nullopt.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

void set_default_icon() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QIcon icon = app_icon();
  // A null icon leaves the window icon as it was.
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

}  // namespace hb::gui
