// One walk over each source sizes the progress bar and tells the copy what to copy; the copy
// then goes through folder descriptors, never by whole paths below the top.
#include "export/linux/TreeCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

#include "export/linux/CopyIntoItself.h"
#include "export/linux/Fd.h"
#include "export/linux/LinkSafeReplace.h"
#include "export/linux/PathParts.h"
#include "export/linux/SourceTree.h"
#include "platform/Utf8.h"

namespace orvane {

namespace {

// Large enough that the kernel copies efficiently, small enough to keep progress moving.
constexpr std::size_t kChunkBytes = 8 * 1024 * 1024;
constexpr std::size_t kBufferBytes = 256 * 1024;

// Source folders that stay open from the walk that reads them to their copy, so that they are
// not opened twice; well below the usual limit of 1,024 descriptors per process.
constexpr int kFoldersKeptOpen = 64;

// A source as given, and what it held when read before the copy.
struct ReadSource {
    std::u16string given;
    std::optional<std::string> path;  // trailing slashes removed; nothing when it names no file
    struct stat status {};            // followed when a link; valid when tree.type is not 0
    SourceEntry tree;
};

// Reads `source` (followed when it is a link) and everything under it; returns its units of
// progress.
std::uint64_t Read(const std::u16string& source, ReadSource& into, int& keepOpen) {
    into.given = source;
    into.path = PathToUtf8(source);
    if (!into.path) return 0;
    *into.path = StripTrailingSlashes(*into.path);
    SourceEntry& top = into.tree;
    top.name = *into.path;
    if (::stat(top.name.c_str(), &into.status) != 0) {
        top.error = errno;
        return 0;
    }
    top.type = into.status.st_mode & S_IFMT;
    top.mode = into.status.st_mode & 07777;
    top.device = into.status.st_dev;
    top.inode = into.status.st_ino;
    if (S_ISREG(into.status.st_mode)) return 1 + static_cast<std::uint64_t>(into.status.st_size);
    if (!S_ISDIR(into.status.st_mode)) return 1;
    Fd folder(::open(top.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) {
        top.error = errno;
        return 1;
    }
    return 1 + ReadFolderEntries(std::move(folder), top, keepOpen);
}

class TreeCopy {
  public:
    TreeCopy(OperationReport& report, const HeldFolder* held) : report_(report), held_(held) {}

    bool CopyOne(const ReadSource& source, const std::string& target) {
        if (!source.path) return report_.Fail(source.given, EINVAL);
        const std::string& from = *source.path;
        if (source.tree.type == 0) return report_.Fail(from, source.tree.error);

        // Where the copy lands: inside an existing folder, else at the target path itself. Only a
        // target named as a folder ("…/") may be reached through a link; a link at a full target
        // path is replaced like a file, so nothing is written where it leads.
        const std::string to = StripTrailingSlashes(target);
        const bool namedAsFolder = !target.empty() && target.back() == '/';
        if (held_ != nullptr) {
            if (const std::optional<std::string> inside = held_->Inside(to)) {
                return CopyIntoHeld(source, to, *inside, namedAsFolder);
            }
        }
        struct stat targetStat {};
        const bool targetExists = (namedAsFolder ? ::stat(to.c_str(), &targetStat)
                                                 : ::lstat(to.c_str(), &targetStat)) == 0;
        std::string destination;
        if (targetExists && S_ISDIR(targetStat.st_mode)) {
            destination = PathInFolder(to, LastComponent(from));
        } else if (namedAsFolder) {
            return report_.FailTarget(from, to, targetExists ? ENOTDIR : ENOENT);
        } else {
            destination = to;
        }

        const std::string parentPath = ParentOf(destination);
        const Fd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int parentError = errno;
        if (CopiesIntoItself(from, source.status, source.tree, parent.get(), destination)) {
            return report_.Fail(from, EINVAL,
                                u"The destination is the source itself or lies inside it.");
        }
        if (!parent.ok()) return report_.FailTarget(from, parentPath, parentError);
        shown_ = from;
        return CopyEntry(AT_FDCWD, source.tree, true, parent.get(), LastComponent(destination));
    }

  private:
    // The same inside the held folder, each folder on the way opened from it without following
    // a link: a link inside it, where a folder was, is not written through even when the target
    // is named as a folder.
    bool CopyIntoHeld(const ReadSource& source, const std::string& to, const std::string& inside,
                      bool namedAsFolder) {
        const std::string& from = *source.path;
        std::string name;
        Fd parent = held_->OpenParent(inside, name);
        if (!parent.ok()) return report_.FailTarget(from, to, errno);
        std::string destination = to;
        struct stat existing {};
        const bool exists = !name.empty() && ::fstatat(parent.get(), name.c_str(), &existing,
                                                       AT_SYMLINK_NOFOLLOW) == 0;
        if (name.empty() || (exists && S_ISDIR(existing.st_mode))) {
            // Into the held folder, or a folder inside it: under the source's own name.
            if (!name.empty()) {
                parent.Reset(::openat(parent.get(), name.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!parent.ok()) return report_.FailTarget(from, to, errno);
            }
            name = LastComponent(from);
            destination = PathInFolder(to, name);
        } else if (namedAsFolder) {
            return report_.FailTarget(from, to, exists ? ENOTDIR : ENOENT);
        }
        if (CopiesIntoItself(from, source.status, source.tree, parent.get(), destination)) {
            return report_.Fail(from, EINVAL,
                                u"The destination is the source itself or lies inside it.");
        }
        shown_ = from;
        return CopyEntry(AT_FDCWD, source.tree, true, parent.get(), name);
    }

    // Copies `entry`, found in `from` (at the top level a whole path, followed when it is a
    // link), into `to` as `toName`. shown_ holds the entry's path as failures name it.
    bool CopyEntry(int from, const SourceEntry& entry, bool top, int to,
                   const std::string& toName) {
        if (report_.Cancelled()) return false;
        switch (entry.type) {
            case 0:
                return report_.Fail(shown_, entry.error);
            case S_IFDIR:
                return CopyFolder(from, entry, top, to, toName);
            case S_IFREG:
                return CopyFile(from, entry.name, top, to, toName);
            case S_IFLNK:
                return CopyLink(from, entry.name, to, toName);
            default:
                return report_.Fail(shown_, EINVAL, u"It is neither a file nor a folder.");
        }
    }

    bool CopyFolder(int from, const SourceEntry& folder, bool top, int to,
                    const std::string& toName) {
        Fd reopened;
        if (!folder.folder.ok()) {
            reopened.Reset(::openat(from, folder.name.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
            if (!reopened.ok()) return report_.Fail(shown_, errno);
        }
        const int source = folder.folder.ok() ? folder.folder.get() : reopened.get();
        const mode_t mode = (folder.mode & 0777) | S_IRWXU;
        if (::mkdirat(to, toName.c_str(), mode) != 0 && errno != EEXIST) {
            return report_.Fail(shown_, errno);
        }
        // A file or a link where the folder goes is not written through.
        const Fd target(
            ::openat(to, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!target.ok()) return report_.Fail(shown_, errno == ELOOP ? EEXIST : errno);
        if (!report_.Advance(1)) return false;

        if (folder.error != 0) return report_.Fail(shown_, folder.error);
        // An entry that fails is left out, and the copy goes on with the next.
        bool copied = true;
        for (const SourceEntry& child : folder.entries) {
            const std::size_t length = shown_.size();
            shown_ += '/';
            shown_ += child.name;
            const bool done = CopyEntry(source, child, false, target.get(), child.name);
            shown_.resize(length);
            if (!done) {
                if (report_.Cancelled()) return false;
                copied = false;
            }
        }
        return copied;
    }

    bool CopyFile(int from, const std::string& name, bool top, int to, const std::string& toName) {
        const Fd source(
            ::openat(from, name.c_str(), O_RDONLY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
        if (!source.ok()) return report_.Fail(shown_, errno);
        struct stat entry {};
        if (::fstat(source.get(), &entry) != 0) return report_.Fail(shown_, errno);
        if (!S_ISREG(entry.st_mode)) return report_.Fail(shown_, EINVAL, u"It is not a file.");

        // A failed copy leaves an old file as it was.
        std::string temporary;
        Fd target = CreateOrReplace(to, toName, names_, temporary);
        if (!target.ok()) return report_.Fail(shown_, errno);
        const std::string& written = temporary.empty() ? toName : temporary;

        int error = CopyBytes(source.get(), target.get(), entry.st_size);
        if (error == 0) {
            // Like the shell, keep the file's permissions and its time of last change.
            const struct timespec times[2] = {entry.st_atim, entry.st_mtim};
            ::fchmod(target.get(), entry.st_mode & 0777);
            ::futimens(target.get(), times);
        }
        if (target.Close() != 0 && error == 0) error = errno;
        if (error == 0 && !temporary.empty()) error = ReplaceWithTemporary(to, temporary, toName);
        if (error != 0) {
            ::unlinkat(to, written.c_str(), 0);
            if (error == ECANCELED) return false;
            return report_.Fail(shown_, error);
        }
        return report_.Advance(1);
    }

    // 0, or the errno of the failure (ECANCELED when the user stopped it).
    // `size` is the source's size when it was opened; once that much is copied the copy ends
    // without asking for more.
    int CopyBytes(int source, int target, off_t size) {
        bool kernelCopy = true;
        std::vector<char> buffer;
        for (off_t total = 0; size == 0 || total < size;) {
            ssize_t copied = 0;
            if (kernelCopy) {
                copied = ::copy_file_range(source, nullptr, target, nullptr, kChunkBytes, 0);
                if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                   errno == EOPNOTSUPP || errno == EPERM)) {
                    kernelCopy = false;  // not between these two files: copy through memory
                    continue;
                }
            } else {
                if (buffer.empty()) buffer.resize(kBufferBytes);
                copied = ::read(source, buffer.data(), buffer.size());
                for (ssize_t written = 0; copied > 0 && written < copied;) {
                    const ssize_t now = ::write(target, buffer.data() + written,
                                                static_cast<std::size_t>(copied - written));
                    if (now < 0 && errno == EINTR) continue;
                    if (now < 0) return errno;
                    written += now;
                }
            }
            if (copied < 0 && errno == EINTR) continue;
            if (copied < 0) return errno;
            if (copied == 0) return 0;
            total += copied;
            if (!report_.Advance(static_cast<std::uint64_t>(copied))) return ECANCELED;
        }
        return 0;
    }

    bool CopyLink(int from, const std::string& name, int to, const std::string& toName) {
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(from, name.c_str(), link.data(), link.size());
        if (length < 0) return report_.Fail(shown_, errno);
        link.resize(static_cast<std::size_t>(length));
        if (const int error = PlaceLink(link, to, toName, names_); error != 0) {
            return report_.Fail(shown_, error);
        }
        return report_.Advance(1);
    }

    OperationReport& report_;
    const HeldFolder* held_;
    std::string shown_;  // the path of the entry being copied, as a failure names it
    TemporaryNames names_;
};

}  // namespace

void CopyTrees(const std::vector<std::u16string>& sources, const std::u16string& target,
               OperationReport& report, const HeldFolder* held) {
    const std::optional<std::string> target8 = PathToUtf8(target);
    if (!target8) {
        report.Fail(target, EINVAL);
        return;
    }
    std::vector<ReadSource> read(sources.size());
    std::uint64_t total = 0;
    int keepOpen = kFoldersKeptOpen;
    for (std::size_t i = 0; i < sources.size(); ++i) total += Read(sources[i], read[i], keepOpen);
    report.BeginProgress(total);
    TreeCopy copy(report, held);
    for (const ReadSource& source : read) {
        if (!copy.CopyOne(source, *target8) && report.Cancelled()) break;
    }
}

}  // namespace orvane
