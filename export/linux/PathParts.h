// A Linux path's folder and last name, as the listing, the file writes and the copies split it.
#pragma once

#include <string>

namespace orvane {

// The folder that holds `path`'s last name: "." for a bare name, "/" for a name at the root.
inline std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Everything after the last "/", or the whole path when it has none.
inline std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `path` without the "/" it ends in; "/" itself stays.
inline std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `name` inside `folder`, with one "/" between them also when the folder is the root.
inline std::string PathInFolder(const std::string& folder, const std::string& name) {
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

}  // namespace orvane
