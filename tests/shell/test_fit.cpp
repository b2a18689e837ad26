// Fitting the main window on small screens.
#include <gtest/gtest.h>

#include "shell/fit.h"

namespace hb::shell {
namespace {

TEST(FitToScreen, ShrinksToTheScreenButNeverBelowTheMinimum) {
  const struct {
    Size screen, natural;
    std::optional<Size> resized;
  } cases[] = {
      {{1024, 600}, {1200, 800}, Size{992, 540}},
      {{700, 500}, {1200, 800}, Size{800, 540}},  // larger than the screen
      {{1920, 1080}, {1200, 800}, std::nullopt},  // already fits: never resized
      {{1232, 864}, {1200, 800}, std::nullopt},   // exactly fits
      {{1231, 1080}, {1200, 800}, Size{1199, 800}},
      {{1920, 700}, {1200, 800}, Size{1200, 636}},
      {{1024, 600}, {700, 500}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_to_screen(c.screen, c.natural), c.resized)
        << c.screen.width << "x" << c.screen.height << " / " << c.natural.width << "x" << c.natural.height;
  }
}

}  // namespace
}  // namespace hb::shell
