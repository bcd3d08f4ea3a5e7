// Removal goes through folder descriptors opened without following links, so that a link met
// at any depth is removed itself and what it points to is never reached.
#include "export/linux/TreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "export/linux/Fd.h"
#include "export/linux/PathParts.h"
#include "platform/Utf8.h"

namespace orvane {

namespace {

// The names in an open folder, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<std::string>> ListNames(int folder) {
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return std::nullopt;
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(stream);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return names;
}

// Units of work in removing an entry: one per entry under it, links not followed.
std::uint64_t CountEntries(int from, const std::string& name) {
    struct stat entry {};
    if (::fstatat(from, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    std::uint64_t units = 1;
    if (!S_ISDIR(entry.st_mode)) return units;
    const Fd folder(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!folder.ok()) return units;
    if (const std::optional<std::vector<std::string>> names = ListNames(folder.get())) {
        for (const std::string& child : *names) units += CountEntries(folder.get(), child);
    }
    return units;
}

// Whether everything inside the folder open as `folder`, named `shown` in failures, was removed.
bool RemoveContents(int folder, const std::string& shown, OperationReport& report) {
    const std::optional<std::vector<std::string>> names = ListNames(folder);
    if (!names) return report.Fail(shown, errno);
    bool emptied = true;
    for (const std::string& name : *names) {
        if (report.Cancelled()) return false;
        const std::string path = shown + "/" + name;
        struct stat entry {};
        if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = report.Fail(path, errno);
            continue;
        }
        int flags = 0;
        if (S_ISDIR(entry.st_mode)) {
            // O_NOFOLLOW: should a link have taken the folder's place meanwhile, it is not
            // entered.
            const Fd child(
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.ok()) {
                emptied = report.Fail(path, errno);
                continue;
            }
            const bool childEmptied = RemoveContents(child.get(), path, report);
            if (report.Cancelled()) return false;
            if (!childEmptied) {
                emptied = false;
                report.Advance(1);
                continue;
            }
            flags = AT_REMOVEDIR;
        }
        if (::unlinkat(folder, name.c_str(), flags) != 0) emptied = report.Fail(path, errno);
        report.Advance(1);
    }
    return emptied;
}

void RemoveOne(const std::string& path, OperationReport& report) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        report.Fail(path, errno);
        return;
    }
    if (!S_ISDIR(entry.st_mode)) {
        if (::unlink(path.c_str()) != 0) report.Fail(path, errno);
        report.Advance(1);
        return;
    }
    const Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.ok()) {
        report.Fail(path, errno);
        return;
    }
    // A folder that keeps an entry stays; the entry has been named already.
    const bool emptied = RemoveContents(folder.get(), path, report);
    if (report.Cancelled()) return;
    if (emptied && ::rmdir(path.c_str()) != 0) report.Fail(path, errno);
    report.Advance(1);
}

}  // namespace

void RemoveTrees(const std::vector<std::u16string>& paths, OperationReport& report) {
    // Counting walks every tree once more, so it is done only for a progress bar.
    if (report.ShowsProgress()) {
        std::uint64_t total = 0;
        for (const std::u16string& path : paths) {
            if (const std::optional<std::string> path8 = PathToUtf8(path)) {
                total += CountEntries(AT_FDCWD, StripTrailingSlashes(*path8));
            }
        }
        report.BeginProgress(total);
    }
    for (const std::u16string& path : paths) {
        if (report.Cancelled()) break;
        const std::optional<std::string> path8 = PathToUtf8(path);
        if (!path8) {
            report.Fail(path, EINVAL);
            continue;
        }
        RemoveOne(*path8, report);
    }
}

}  // namespace orvane
