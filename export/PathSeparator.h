// The one place that knows how this platform separates folders in a path.
#pragma once

namespace orvane {

// Every path the export builds, and every path its messages name, joins its parts with this.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

}  // namespace orvane
