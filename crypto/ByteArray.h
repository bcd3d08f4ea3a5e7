// Byte arrays that carry their own length and may be unset, as the stored formats need.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

using Bytes = std::vector<std::uint8_t>;

// std::nullopt is an unset array (it has no bounds at all); an engaged empty vector is an array
// of length 0. The two are never confused: the cipher fails on the first, the registry stores
// the second.
using ByteArray = std::optional<Bytes>;

}  // namespace orvane
