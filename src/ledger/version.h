#pragma once

#include "build_config.h"

namespace hb {

inline constexpr const char* APP_NAME = "Hearthbook";
// Set once, as the project version in CMakeLists.txt.
inline constexpr const char* APP_VERSION = HB_APP_VERSION;

}  // namespace hb
