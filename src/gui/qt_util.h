#pragma once
// Conversions between the plain style values and Qt's, for the gui layer's
// own sources only.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <string>

#include "gui/style.h"

namespace hb::gui::detail {

[[nodiscard]] inline QString qs(const std::string& text) { return QString::fromStdString(text); }
[[nodiscard]] inline std::string ss(const QString& text) { return text.toStdString(); }

// An invalid QColor for an empty or unreadable colour.
[[nodiscard]] QColor to_qcolor(const Colour& colour);

// `font` laid over `base`: empty family and zero size keep base's. Maps the
// program's family names onto installed faces.
[[nodiscard]] QFont to_qfont(const Font& font, const QFont& base);

// Width of one character of the font ('0', as character-cell sizes count it),
// and the height of one line, in pixels.
[[nodiscard]] int char_width(const QFont& font);
[[nodiscard]] int line_height(const QFont& font);

// Text shown on buttons and tick boxes: '&' would otherwise turn into a
// keyboard mnemonic and vanish from names such as "Marks & Spencer".
[[nodiscard]] QString literal_caption(const std::string& text);

// Style sheet of a flat button in a colour pair; empty parts take the theme's
// button colours. A focused button shows a dotted ring in its text colour,
// unlike any fill that marks a current choice.
[[nodiscard]] QString button_style(const ColourPair& colours);

// A text colour as a disabled control shows it: part way to its background.
[[nodiscard]] QColor faded(const QColor& text, const QColor& background);

// The windows of the toolkit that are up, innermost (most recently shown)
// last: modal windows and pop-ups become children of the innermost one.
void add_live_window(QWidget* host);
void remove_live_window(QWidget* host);
// The innermost live window, or null when none is up.
[[nodiscard]] QWidget* innermost_window();

}  // namespace hb::gui::detail
