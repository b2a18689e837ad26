/*
 * Decides whether and how far to shrink the main window for a screen.
 */
#include "shell/fit.h"

#include <algorithm>

namespace hb::shell {

std::optional<Size> fit_to_screen(Size screen, Size natural) {
  const int want_w = std::min(natural.width, screen.width - FIT_MARGIN_WIDTH);
  const int want_h = std::min(natural.height, screen.height - FIT_MARGIN_HEIGHT);
  if (want_w >= natural.width && want_h >= natural.height) return std::nullopt;
  // Screen 1366×768 and natural size 1200×900 give 1200×704; FIT_MINIMUM then lifts any side that
  // falls below 800×540.
  return Size{std::max(want_w, FIT_MINIMUM.width), std::max(want_h, FIT_MINIMUM.height)};
}

}  // namespace hb::shell
