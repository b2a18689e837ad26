#pragma once
// The palette and theme every window, pane, dialog and chart takes its colours
// from, and the product icon's hook-up.
#include <string>

#include "gui/style.h"
#include "ledger/money.h"

namespace hb::ui {

// Thirteen named colours; one immutable instance, PALETTE, shared by the whole program.
struct Palette {
  const char* header;       // banner background; table heading background
  const char* header_text;  // secondary banner text
  const char* dark;         // ordinary text; text of quiet buttons
  const char* money_in;     // positive amounts and balances; progress bars
  const char* mid_green;    // active sidebar entry and primary buttons; section headings
  const char* money_out;    // negative amounts, money owed, the Quit button
  const char* warning;      // warning text
  const char* info;         // blue accent
  const char* bg;           // window and pane background
  const char* panel;        // sidebar, cards, quiet buttons
  const char* selection;    // separators and chart base lines
  const char* white;        // input backgrounds; text on dark buttons
  const char* muted;        // captions, hints, the status line
};

inline constexpr Palette PALETTE{
    .header = "#0F4C39",
    .header_text = "#F5F7F5",
    .dark = "#10231C",
    .money_in = "#17A673",
    .mid_green = "#1B7F5A",
    .money_out = "#C2413B",
    .warning = "#B7791F",
    .info = "#2E6FA7",
    .bg = "#F5F7F5",
    .panel = "#E7F2EC",
    .selection = "#D3E4D9",
    .white = "#FFFFFF",
    .muted = "#5B6B63",
};

// Button colours, text on background.
inline const gui::ColourPair NAV_BUTTON{PALETTE.white, PALETTE.mid_green};  // active entry, primary actions
inline const gui::ColourPair QUIET_BUTTON{PALETTE.dark, PALETTE.panel};     // every other button

// Border width of every text input; the theme's own default is 0.
inline constexpr int INPUT_BORDER = 1;

// money_in for zero or more, money_out below zero. For display only.
[[nodiscard]] gui::Colour balance_colour(Pence pence);

// The toolkit's global look, set once before any window exists. Does nothing
// without the toolkit.
void apply_theme();

// The product icon as every window's and pop-up's default. Does nothing without
// the toolkit; a failure of the toolkit call is ignored.
void _set_default_icon();

}  // namespace hb::ui
