// A list of paths in the form SHFileOperationW reads: each path ends in U+0000, the list in one
// more.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// `paths` packed for the shell. An empty list is one U+0000, which with the text's own
// terminator ends the list at once.
inline std::u16string ShellPathList(const std::vector<std::u16string>& paths) {
    std::u16string list;
    for (const std::u16string& path : paths) {
        list += path;
        list.push_back(u'\0');
    }
    list.push_back(u'\0');
    return list;
}

}  // namespace orvane
