// The file a path leads to, for the store and the export alike.
#pragma once

#include <optional>
#include <string>

namespace orvane {

// The absolute path with every symbolic link, "." and ".." resolved, as realpath(3) gives it;
// nothing when a part of it cannot be resolved (it does not exist, a folder on the way cannot be
// searched, ...), errno saying why.
std::optional<std::string> RealPath(const std::string& path);

}  // namespace orvane
