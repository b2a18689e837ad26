// The global theme, the product icon and whether the toolkit can start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QIcon>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "gui/qt_util.h"
#include "gui/theme.h"
#include "gui/toolkit.h"
#include "gui/window.h"
#include "support/qt_app.h"

namespace hb::gui {
namespace {

// apply_theme sets the palette and font for the whole application. The button pair's second colour
// becomes the Button role, and the progress pair's first colour becomes the highlight that
// QProgressBar uses.
TEST(Theme, AppliesColoursAndFontToTheApplication) {
  Theme theme{.background = "#F5F7F5",
              .text = "#10231C",
              .input_background = "#FFFFFF",
              .input_text = "#10231C",
              .button = {"#10231C", "#E7F2EC"},
              .progress = {"#17A673", "#E7F2EC"},
              .font = sans(10)};
  apply_theme(theme);
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(palette.color(QPalette::Window), QColor("#F5F7F5"));
  EXPECT_EQ(palette.color(QPalette::WindowText), QColor("#10231C"));
  EXPECT_EQ(palette.color(QPalette::Base), QColor("#FFFFFF"));
  EXPECT_EQ(palette.color(QPalette::Button), QColor("#E7F2EC"));
  EXPECT_EQ(QApplication::palette("QProgressBar").color(QPalette::Highlight), QColor("#17A673"));
  EXPECT_EQ(QApplication::font().pointSize(), 10);
  // current_theme answers the theme applied last.
  EXPECT_EQ(current_theme().button.background, "#E7F2EC");

  // A window without colours of its own takes the theme's background.
  Window w({{Text("x")}}, {.show = false});
  EXPECT_EQ(w.widget()->palette().color(QPalette::Window), QColor("#F5F7F5"));
}

TEST(Theme, ProductIconIsEmbeddedAndBecomesTheDefault) {
  QIcon icon = app_icon();
  ASSERT_FALSE(icon.isNull());
  // value(0) answers an empty size when the icon has no sizes, so the check fails instead of
  // reading past the end.
  EXPECT_EQ(icon.availableSizes().value(0), QSize(128, 128));
  set_default_icon();
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(Theme, FamiliesMapOntoInstalledFaces) {
  // QFontInfo reports the face actually found on this system, not the family asked for, so these
  // checks test what the user would really see.
  QFont mono_font = detail::to_qfont(mono(11), QApplication::font());
  EXPECT_TRUE(QFontInfo(mono_font).fixedPitch()) << QFontInfo(mono_font).family().toStdString();
  QFont sans_font = detail::to_qfont(sans(10, FontStyle::BoldItalic), QApplication::font());
  EXPECT_FALSE(QFontInfo(sans_font).fixedPitch());
  EXPECT_TRUE(sans_font.bold());
  EXPECT_TRUE(sans_font.italic());
  EXPECT_EQ(sans_font.pointSize(), 10);
}

// Without a probe, a non-empty DISPLAY or WAYLAND_DISPLAY, or an explicit QT_QPA_PLATFORM, makes
// the toolkit available, and empty values count as unset. A program that needs no display is
// available even with an empty environment.
TEST(Toolkit, NeedsADisplayOrAnExplicitPlatform) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    bool needs_display;
    Env env;
    bool available;
  };
  const Case cases[] = {
      {true, {}, false},
      {true, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
      {true, {{"DISPLAY", ":0"}}, true},
      {true, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {true, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {false, {}, true},
  };
  for (const Case& c : cases) {
    // The lookup answers nullopt for a name the case does not set, as it would for an unset
    // environment variable.
    auto reason = toolkit_unavailable_reason_for(c.needs_display, [&](const std::string& name) {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(!reason.has_value(), c.available);
    if (reason) {
      // Each refusal's text names DISPLAY, so the user can see what to set.
      EXPECT_NE(reason->find("DISPLAY"), std::string::npos);
    }
  }
  EXPECT_FALSE(toolkit_install_command().empty());
}

// With a probe, each named display is tried and one that answers is enough. When none answers, the
// reason names every variable that was set. An offscreen platform skips the probe, while xcb still
// needs its display.
TEST(Toolkit, ANamedDisplayMustAnswerTheProbe) {
  using Env = std::map<std::string, std::string>;
  const struct {
    Env env;
    std::vector<std::string> answering;  // the displays the probe reaches
    std::optional<std::string> reason;
  } cases[] = {
      {{{"DISPLAY", ":0"}}, {":0"}, std::nullopt},
      {{{"DISPLAY", ":5"}}, {}, "the display does not answer: DISPLAY=:5 names no running display server"},
      {{{"DISPLAY", "172.20.0.1:0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       {},
       "the display does not answer: DISPLAY=172.20.0.1:0 and WAYLAND_DISPLAY=wayland-0 names no running "
       "display server"},
      {{{"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {"wayland-0"}, std::nullopt},
      // A platform that needs no server is trusted; xcb still needs its display.
      {{{"DISPLAY", ":5"}, {"QT_QPA_PLATFORM", "offscreen"}}, {}, std::nullopt},
      {{{"DISPLAY", ":5"}, {"QT_QPA_PLATFORM", "xcb"}},
       {},
       "the display does not answer: DISPLAY=:5 names no running display server"},
  };
  for (const auto& c : cases) {
    const auto reason = toolkit_unavailable_reason_for(
        true,
        [&](const std::string& name) {
          auto it = c.env.find(name);
          return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        [&](DisplayKind, const std::string& name) {
          return std::find(c.answering.begin(), c.answering.end(), name) != c.answering.end();
        });
    EXPECT_EQ(reason, c.reason);
  }
  // The real probe: nothing listens on these.
  EXPECT_FALSE(display_answers(DisplayKind::X11, ":87"));
  EXPECT_FALSE(display_answers(DisplayKind::X11, "nonsense"));
  EXPECT_FALSE(display_answers(DisplayKind::Wayland, "/nonexistent/wayland-87"));
}

}  // namespace
}  // namespace hb::gui
