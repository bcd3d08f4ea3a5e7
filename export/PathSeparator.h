// How this platform separates folders in a path, as the build chose it with the platform, and
// the one rule for a separator at a folder's end.
#pragma once

#include <string>

#include "BuildSettings.h"

namespace orvane {

// Every path the export builds, and every path its messages name, joins its parts with this.
inline constexpr char16_t kPathSeparator = build_settings::kPathSeparator;

// Either platform's separator: a folder typed or reported on one may carry the other's.
inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// `folder` as the export joins names to it: one trailing separator removed, if there is one
// (a root such as "/" or "E:\" loses its own, since the join adds it back). Only one: what
// stands before it is left as it is.
inline std::u16string WithoutTrailingSeparator(std::u16string folder) {
    if (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace orvane
