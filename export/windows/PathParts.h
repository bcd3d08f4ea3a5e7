// A Windows path's folder, last name and joins, drive letters and "\\?\" forms included, as the
// link-safe walk splits them.
#pragma once

#include <string>

namespace orvane {

inline bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// `path` without the separators it ends in; a drive's root ("C:\") keeps its own.
inline std::u16string WithoutTrailingSeparators(std::u16string path) {
    while (path.size() > 1 && IsSeparator(path.back()) && path[path.size() - 2] != u':') {
        path.pop_back();
    }
    return path;
}

inline std::u16string LastName(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

inline std::u16string FolderOf(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos) return u".";
    // "C:\name" lies in "C:\", not in "C:".
    if (separator > 0 && path[separator - 1] == u':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

inline std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
    return !folder.empty() && IsSeparator(folder.back()) ? folder + name : folder + u"\\" + name;
}

// The full path with "\\?\" in front, which the file functions take at any length.
std::u16string Extended(const std::u16string& path);

// Whether two paths name the same entry, letter case aside, as the file system compares names.
bool SamePath(const std::u16string& a, const std::u16string& b);

// Whether `path` is `folder` or lies anywhere under it, letter case aside.
bool LiesWithin(const std::u16string& path, const std::u16string& folder);

}  // namespace orvane
