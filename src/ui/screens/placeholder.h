#pragma once
// The pane of a screen that is not built yet: its title and one muted line
// saying so, and nothing that pretends to work.
#include <string_view>

#include "gui/element.h"

namespace hb::ui {

inline constexpr std::string_view NOT_BUILT_YET = "This screen is not built yet.";

[[nodiscard]] gui::Layout placeholder_pane(std::string_view title);

}  // namespace hb::ui
