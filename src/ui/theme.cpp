/*
 * Turns the shared palette into the toolkit's global theme and sets the product icon. Any
 * exception from the icon call is swallowed.
 */
#include "ui/theme.h"

#include "gui/theme.h"

namespace hb::ui {

// Zero counts as money in: 0 pence gets money_in and -1 gets money_out.
gui::Colour balance_colour(Pence pence) { return pence >= 0 ? PALETTE.money_in : PALETTE.money_out; }

void apply_theme() {
  gui::Theme theme;
  theme.background = PALETTE.bg;
  theme.text = PALETTE.dark;
  theme.input_background = PALETTE.white;
  theme.input_text = PALETTE.dark;
  theme.button = QUIET_BUTTON;
  theme.progress = {PALETTE.money_in, PALETTE.panel};
  theme.selection = {PALETTE.white, PALETTE.mid_green};
  theme.input_border = PALETTE.selection;
  // Inputs get their one-pixel border only where a screen passes INPUT_BORDER.
  theme.border_width = 0;
  theme.font = gui::sans(10);
  gui::apply_theme(theme);
}

void _set_default_icon() {
  try {
    gui::set_default_icon();
  } catch (...) {
    // A missing icon never stops the program.
  }
}

}  // namespace hb::ui
