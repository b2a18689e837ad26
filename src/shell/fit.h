#pragma once
// Fitting the main window on a small screen, as a pure rule so it can be
// checked without a display.
#include <optional>

namespace hb::shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Room left for the desktop's panels and the window frame.
inline constexpr int FIT_MARGIN_WIDTH = 32;
inline constexpr int FIT_MARGIN_HEIGHT = 64;
// Never shrink below this, even when the screen is smaller: the panes are
// unusable narrower, and the content column scrolls.
inline constexpr Size FIT_MINIMUM{800, 540};

// The size to resize a window of natural size `natural` to on a screen of
// size `screen`, or nothing when it already fits and must be left alone.
[[nodiscard]] std::optional<Size> fit_to_screen(Size screen, Size natural);

}  // namespace hb::shell
