#pragma once
// The global look: colours and the default font applied to the application
// once, before any window exists, and the product icon. The palette values
// themselves belong to the caller.
#include <optional>
#include <string>

#include "gui/style.h"

class QIcon;

namespace hb::gui {

struct Theme {
  Colour background{};        // windows, panes and text elements
  Colour text{};              // ordinary text
  Colour input_background{};  // one-line inputs, drop-downs, lists, tables
  Colour input_text{};
  ColourPair button{};     // buttons given no colours of their own
  ColourPair progress;     // bar (text) on trough (background)
  ColourPair selection{};  // selected text in inputs and lists; empty: the style's
  Colour input_border{};   // colour of input borders
  int border_width = 0;    // input border width when an element gives none
  Font font{};             // default font; empty parts keep the toolkit's
};

// Applies the theme to the running QApplication (nothing when none exists) and
// remembers it for elements that take their colours from it.
void apply_theme(const Theme& theme);
[[nodiscard]] const Theme& current_theme();

// The product icon, embedded in the program (128 x 128).
[[nodiscard]] QIcon app_icon();
// The bytes of a file embedded in the program ("hearthbook.png",
// "example.csv"), or nothing when no such file was embedded.
[[nodiscard]] std::optional<std::string> embedded_file(const std::string& name);
// Makes the product icon the default of every window and pop-up. Does nothing
// without a QApplication.
void set_default_icon();

}  // namespace hb::gui
