#pragma once
// Conversions between the plain style values and Qt's, for the gui layer's
// own sources only.
#include <QColor>
#include <QFont>
#include <QString>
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
// button colours. A focused button shows a ring in its text colour.
[[nodiscard]] QString button_style(const ColourPair& colours);

}  // namespace hb::gui::detail
