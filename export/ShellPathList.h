// The path lists a shell file operation carries: each path ends in U+0000, the list in one more.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// The paths of `list`, in order; the first empty path ends it.
inline std::vector<std::u16string> SplitPathList(const std::u16string& list) {
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(u'\0', start);
        if (end == std::u16string::npos) end = list.size();
        if (end == start) break;
        paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

}  // namespace orvane
