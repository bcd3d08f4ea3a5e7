// realpath(3) with the buffer it allocates freed.
#include "platform/linux/RealPath.h"

#include <climits>
#include <cstdlib>

namespace orvane {

std::optional<std::string> RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

}  // namespace orvane
