// A folder is held by the descriptor opened when the export made it; a path inside it is opened
// one name at a time from there with O_NOFOLLOW, so no link, at any depth, takes a write away.
#include "export/linux/HeldFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "export/linux/PathParts.h"

namespace orvane {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::vector<std::string> Names(const std::string& relative) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string::npos ? relative.size() : slash;
        if (end > start) names.push_back(relative.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return names;
}

}  // namespace

FolderHold HeldFolder::Hold(const std::string& path) {
    Release();
    path_ = StripTrailingSlashes(path);
    const Fd parent(::open(ParentOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.ok()) {
        folder_.Reset(::openat(parent.get(), LastComponent(path_).c_str(), kFolderFlags));
    }
    struct stat status {};
    if (folder_.ok() && ::fstat(folder_.get(), &status) == 0) {
        device_ = status.st_dev;
        inode_ = status.st_ino;
        return FolderHold::Held;
    }
    folder_.Reset();
    // A folder that could not be opened is missing to the writes; anything else stands in the
    // folder's place.
    if (::lstat(path_.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return FolderHold::Missing;
    path_.clear();
    return FolderHold::NotAFolder;
}

void HeldFolder::Release() {
    path_.clear();
    folder_.Reset();
}

bool HeldFolder::InPlace() const {
    if (path_.empty() || !folder_.ok()) return true;
    struct stat status {};
    return ::lstat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_dev == device_ && status.st_ino == inode_;
}

std::optional<std::string> HeldFolder::Inside(const std::string& path) const {
    if (path_.empty() || path.compare(0, path_.size(), path_) != 0) return std::nullopt;
    if (path.size() == path_.size()) return std::string();
    if (path[path_.size()] != '/' && path_ != "/") return std::nullopt;
    return path.substr(path_.size());
}

Fd HeldFolder::OpenParent(const std::string& relative, std::string& last) const {
    last.clear();
    if (!folder_.ok()) {
        errno = ENOENT;
        return Fd();
    }
    const std::vector<std::string> names = Names(relative);
    Fd folder(::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; folder.ok() && i < names.size(); ++i) {
        if (names[i] == "." || names[i] == "..") {
            errno = EINVAL;
            return Fd();
        }
        if (i + 1 == names.size()) {
            last = names[i];
            break;
        }
        folder.Reset(::openat(folder.get(), names[i].c_str(), kFolderFlags));
    }
    return folder;
}

}  // namespace orvane
