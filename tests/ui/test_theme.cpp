// Sign colours, and the theme as the toolkit draws it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <algorithm>
#include <cmath>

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

// WCAG's contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Theme, EverythingTheThemeShowsIsReadable) {
  // What every widget is drawn with once the program's theme is applied.
  apply_theme();
  const QPalette p = QApplication::palette();
  const struct {
    const char* what;
    QPalette::ColorRole text, ground;
  } pairs[] = {
      {"text on windows", QPalette::WindowText, QPalette::Window},
      {"typed text in inputs and tables", QPalette::Text, QPalette::Base},
      {"button captions", QPalette::ButtonText, QPalette::Button},
  };
  for (const auto& c : pairs) {
    EXPECT_GE(contrast(p.color(c.text), p.color(c.ground)), 4.5)
        << c.what << ": " << p.color(c.text).name().toStdString() << " on "
        << p.color(c.ground).name().toStdString();
  }
  EXPECT_EQ(p.color(QPalette::Window), QColor(PALETTE.bg)) << "the theme's own background, not the style's";
}

}  // namespace
}  // namespace hb::ui
