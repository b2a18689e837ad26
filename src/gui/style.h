#pragma once
// Look-and-feel values shared by elements, pop-ups, the canvas and the theme.
// Plain data: no toolkit types, so layouts can be built and checked anywhere.
#include <string>

namespace hb::gui {

// "#RRGGBB"; an empty colour inherits from the window or the theme.
using Colour = std::string;

// Text colour on background colour, as buttons and table headings take them.
struct ColourPair {
  Colour text{};
  Colour background{};
  bool operator==(const ColourPair&) const = default;
};

// Family names as the program knows them; the toolkit layer maps them onto
// installed faces (Liberation Sans / Liberation Mono on Linux).
inline constexpr const char* SANS = "Helvetica";
inline constexpr const char* MONO = "Courier New";

// A font; an empty family or a size of 0 inherits that part. Sizes are points.
struct Font {
  std::string family{};
  int size = 0;
  bool bold = false;
  bool italic = false;
  bool operator==(const Font&) const = default;
};

enum class FontStyle { Plain, Bold, Italic, BoldItalic };

[[nodiscard]] inline Font sans(int size, FontStyle style = FontStyle::Plain) {
  return {SANS, size, style == FontStyle::Bold || style == FontStyle::BoldItalic,
          style == FontStyle::Italic || style == FontStyle::BoldItalic};
}
[[nodiscard]] inline Font mono(int size, FontStyle style = FontStyle::Plain) {
  return {MONO, size, style == FontStyle::Bold || style == FontStyle::BoldItalic,
          style == FontStyle::Italic || style == FontStyle::BoldItalic};
}

// Outer spacing around an element, in pixels.
struct Pad {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const Pad&) const = default;
};

[[nodiscard]] inline Pad pad(int all) { return {all, all, all, all}; }
[[nodiscard]] inline Pad pad(int x, int y) { return {x, x, y, y}; }

}  // namespace hb::gui
