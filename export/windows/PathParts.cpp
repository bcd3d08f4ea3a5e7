/*
 * Puts paths into the "\\?\" form the file functions take at any length, and compares paths the
 * way the file system compares names, letter case aside. Extended resolves a path against the
 * current folder and drive before adding the prefix. LiesWithin builds on SamePath, comparing a
 * leading part and then checking that the match ends at a separator.
 */
#include "export/windows/PathParts.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace orvane {

namespace {

constexpr char16_t kExtendedPrefix[] = u"\\\\?\\";

}  // namespace

std::u16string Extended(const std::u16string& path) {
    if (path.starts_with(kExtendedPrefix)) return path;
    DWORD size = GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(Wide(path), size, full.data(), nullptr);
    // A result at least as long as the buffer means the path resolved longer between the two
    // calls; the path is then returned as given.
    if (size == 0 || size >= full.size()) return path;
    full.resize(size);
    const std::u16string result = FromWide(full);
    // A UNC path takes the "\\?\UNC\" form: "\\server\share\a" becomes "\\?\UNC\server\share\a".
    if (result.starts_with(u"\\\\"))
        return kExtendedPrefix + std::u16string(u"UNC\\") + result.substr(2);
    return kExtendedPrefix + result;
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
    return CompareStringOrdinal(Wide(a), static_cast<int>(a.size()), Wide(b),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Without the separator check, "C:\ab" would lie within "C:\a"; with it, only "C:\a" itself or
// paths such as "C:\a\b" do. A drive root such as "C:\" keeps its separator, so any path starting
// with it lies within.
bool LiesWithin(const std::u16string& path, const std::u16string& folder) {
    const std::u16string inside = WithoutTrailingSeparators(folder);
    if (path.size() < inside.size() || !SamePath(path.substr(0, inside.size()), inside)) {
        return false;
    }
    return path.size() == inside.size() || IsSeparator(inside.back()) ||
           IsSeparator(path[inside.size()]);
}

}  // namespace orvane
