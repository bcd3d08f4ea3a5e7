// The store file's folders and creation, with plain file calls.
#include "platform/linux/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvane {

namespace {

// Makes every missing folder on the way to `file`. One that exists is left as it is.
bool MakeParentFolders(const std::string& file, mode_t mode) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return true;
    }
    for (std::size_t end = 1; end <= slash; ++end) {
        if (end == slash || file[end] == '/') {
            const std::string folder = file.substr(0, end);
            if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The file is made before SQLite sees it: SQLite itself would create it under the umask, and its
// journals copy the database file's mode.
bool MakeStoreFile(const std::string& file, mode_t folderMode, mode_t fileMode) {
    if (!MakeParentFolders(file, folderMode)) {
        return false;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (fd < 0 && errno == EEXIST) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            return true;
        }
        // A symbolic link to a file not made yet: the file is made where the link leads.
        if (errno != ENOENT) {
            return false;
        }
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, fileMode);
    }
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace orvane
