// Two paths that resolve alike name one object, and a folder inside the source is one that the
// source's walk went through; so where neither object matches (device and inode, read through
// the destination's folder), the paths need not be resolved at all, which is nearly always.
#include "export/linux/CopyIntoItself.h"

#include <fcntl.h>

#include <optional>

#include "export/linux/PathParts.h"
#include "platform/linux/RealPath.h"

namespace orvane {

bool CopiesIntoItself(const std::string& from, const struct stat& status, const SourceEntry& tree,
                      int parent, const std::string& destination) {
    if (parent >= 0) {
        struct stat existing {};
        const bool sameObject =
            ::fstatat(parent, LastComponent(destination).c_str(), &existing, 0) == 0 &&
            existing.st_dev == status.st_dev && existing.st_ino == status.st_ino;
        struct stat folder {};
        const bool mayBeInside =
            S_ISDIR(status.st_mode) &&
            (::fstat(parent, &folder) != 0 || MayHoldFolder(tree, folder.st_dev, folder.st_ino));
        if (!sameObject && !mayBeInside) return false;
    }
    const std::optional<std::string> source = RealPath(from);
    if (!source) return false;
    if (const std::optional<std::string> existing = RealPath(destination)) {
        if (*existing == *source) return true;
    }
    if (!S_ISDIR(status.st_mode)) return false;
    const std::optional<std::string> parentPath = RealPath(ParentOf(destination));
    if (!parentPath) return false;
    return *parentPath == *source || parentPath->rfind(*source + "/", 0) == 0 || *source == "/";
}

}  // namespace orvane
