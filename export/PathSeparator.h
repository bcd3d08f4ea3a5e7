// How this platform separates folders in a path, as the build chose it with the platform.
#pragma once

#include "BuildSettings.h"

namespace orvane {

// Every path the export builds, and every path its messages name, joins its parts with this.
inline constexpr char16_t kPathSeparator = build_settings::kPathSeparator;

}  // namespace orvane
