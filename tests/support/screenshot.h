#pragma once
// Pictures of windows for looking at them: with HB_SCREENSHOT_DIR set, a test
// saves the window it is driving there as <name>.png. Without it, nothing.
#include <cstdlib>
#include <string>

#include "gui/window.h"

namespace hb::test {

inline void screenshot(const gui::Window& window, const std::string& name) {
  if (const char* dir = std::getenv("HB_SCREENSHOT_DIR"))
    (void)window.save_png(std::string(dir) + "/" + name + ".png");
}

}  // namespace hb::test
