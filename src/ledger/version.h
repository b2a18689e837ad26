/*
 * The program's display name and version string, kept as compile-time constants.
 */
#pragma once

namespace hb {

inline constexpr const char* APP_NAME = "Hearthbook";
inline constexpr const char* APP_VERSION = "0.1.0.45";

}  // namespace hb
