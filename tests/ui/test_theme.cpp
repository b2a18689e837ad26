// Sign colours and the theme handed to the toolkit.
#include <gtest/gtest.h>

#include "gui/theme.h"
#include "support/qt_app.h"
#include "ui/theme.h"

namespace hb::ui {
namespace {

TEST(Theme, BalanceColourTurnsRedOnlyBelowZero) {
  EXPECT_EQ(balance_colour(0), PALETTE.money_in);
  EXPECT_EQ(balance_colour(1), PALETTE.money_in);
  EXPECT_EQ(balance_colour(-1), PALETTE.money_out);
  EXPECT_EQ(balance_colour(std::numeric_limits<Pence>::min()), PALETTE.money_out);
}

TEST(Theme, ApplyThemeSetsTheGlobalColours) {
  apply_theme();
  const gui::Theme& t = gui::current_theme();
  EXPECT_EQ(t.background, PALETTE.bg);
  EXPECT_EQ(t.input_background, PALETTE.white);
  EXPECT_EQ(t.text, PALETTE.dark);
  EXPECT_EQ(t.button, QUIET_BUTTON);
  EXPECT_EQ(t.progress, (gui::ColourPair{PALETTE.money_in, PALETTE.panel}));
  EXPECT_EQ(t.border_width, 0);
}

}  // namespace
}  // namespace hb::ui
