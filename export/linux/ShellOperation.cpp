// Recursive copy and removal standing in for the Windows shell's file operations.
#include "export/linux/ShellOperation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "export/ShellPathList.h"
#include "export/linux/Fd.h"
#include "export/linux/PathParts.h"
#include "export/linux/SourceTree.h"
#include "platform/linux/RealPath.h"
#include "platform/linux/Utf8.h"

namespace orvane {

namespace {

constexpr char16_t kCopyErrorTitle[] = u"Error Copying File or Folder";
constexpr char16_t kDeleteErrorTitle[] = u"Error Deleting File or Folder";

// Large enough that the kernel copies efficiently, small enough to keep progress moving.
constexpr std::size_t kChunkBytes = 8 * 1024 * 1024;
constexpr std::size_t kBufferBytes = 256 * 1024;

// Source folders that stay open from the walk that reads them to their copy, so that they are
// not opened twice; well below the usual limit of 1,024 descriptors per process.
constexpr int kFoldersKeptOpen = 64;

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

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

// A name for a new file in a folder that no other entry has, hidden so that listings pass over
// it while it is being written.
class TemporaryNames {
  public:
    std::string Next() {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string name = ".orvane-";
        for (int i = 0; i < 16; ++i) name += kDigits[random_() & 15u];
        return name;
    }

  private:
    std::mt19937 random_{std::random_device{}()};
};

// A source as given, and what it held when read before the copy.
struct ReadSource {
    std::u16string given;
    std::optional<std::string> path;  // trailing slashes removed; nothing when it names no file
    struct stat status {};            // followed when a link; valid when tree.type is not 0
    SourceEntry tree;
};

class ShellRun {
  public:
    ShellRun(ShellFeedback* feedback, std::uint16_t flags, std::vector<LeftOutItem>* leftOut)
        : feedback_(feedback),
          leftOut_(leftOut),
          showProgress_(feedback != nullptr && (flags & kFofSilent) == 0),
          showErrors_(feedback != nullptr && (flags & kFofNoErrorUi) == 0) {}

    std::int32_t Copy(const std::vector<std::u16string>& sources, const std::u16string& target) {
        copying_ = true;
        const std::optional<std::string> target8 = PathToUtf8(target);
        if (!target8) {
            Fail(target, EINVAL);
            return Finish();
        }
        // One walk over the sources sizes the progress bar and tells the copy what to copy.
        std::vector<ReadSource> read(sources.size());
        std::uint64_t total = 0;
        int keepOpen = kFoldersKeptOpen;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            total += Read(sources[i], read[i], keepOpen);
        }
        BeginProgress(total);
        for (const ReadSource& source : read) {
            if (!CopyOne(source, *target8) && cancelled_) break;
        }
        return Finish();
    }

    std::int32_t Delete(const std::vector<std::u16string>& paths) {
        copying_ = false;
        if (showProgress_) {
            std::uint64_t total = 0;
            for (const std::u16string& path : paths) {
                if (const std::optional<std::string> path8 = PathToUtf8(path)) {
                    total += CountEntries(AT_FDCWD, StripTrailingSlashes(*path8));
                }
            }
            BeginProgress(total);
        }
        for (const std::u16string& path : paths) {
            if (cancelled_) break;
            const std::optional<std::string> path8 = PathToUtf8(path);
            if (!path8) {
                Fail(path, EINVAL);
                continue;
            }
            RemoveOne(*path8);
        }
        return Finish();
    }

  private:
    // ---- copying

    // Reads `source` (followed when it is a link) and everything under it; returns its units
    // of progress.
    static std::uint64_t Read(const std::u16string& source, ReadSource& into, int& keepOpen) {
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
        if (S_ISREG(into.status.st_mode)) {
            return 1 + static_cast<std::uint64_t>(into.status.st_size);
        }
        if (!S_ISDIR(into.status.st_mode)) return 1;
        Fd folder(::open(top.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.ok()) {
            top.error = errno;
            return 1;
        }
        return 1 + ReadFolderEntries(std::move(folder), top, keepOpen);
    }

    bool CopyOne(const ReadSource& source, const std::string& target) {
        if (!source.path) return Fail(source.given, EINVAL);
        const std::string& from = *source.path;
        if (source.tree.type == 0) return Fail(from, source.tree.error);

        // Where the copy lands: inside an existing folder, else at the target path itself. Only a
        // target named as a folder ("…/") may be reached through a link; a link at a full target
        // path is replaced like a file, so nothing is written where it leads.
        const std::string to = StripTrailingSlashes(target);
        const bool namedAsFolder = !target.empty() && target.back() == '/';
        struct stat targetStat {};
        const bool targetExists = (namedAsFolder ? ::stat(to.c_str(), &targetStat)
                                                 : ::lstat(to.c_str(), &targetStat)) == 0;
        std::string destination;
        if (targetExists && S_ISDIR(targetStat.st_mode)) {
            destination = (to == "/" ? std::string() : to) + "/" + LastComponent(from);
        } else if (namedAsFolder) {
            return FailTarget(from, to, targetExists ? ENOTDIR : ENOENT);
        } else {
            destination = to;
        }

        const std::string parentPath = ParentOf(destination);
        const Fd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int parentError = errno;
        if (CopiesOntoItself(source, parent.get(), destination)) {
            return Fail(from, EINVAL, u"The destination is the source itself or lies inside it.");
        }
        if (!parent.ok()) return FailTarget(from, parentPath, parentError);
        shown_ = from;
        return CopyEntry(AT_FDCWD, source.tree, true, parent.get(), LastComponent(destination));
    }

    // Whether `destination` is the source itself, or lies inside the source folder, comparing
    // the paths resolved in full. Two paths that resolve alike name one object, and a folder
    // inside the source is one that the source's walk went through; so where neither object
    // matches (device and inode, read through the destination's folder `parent`), the paths
    // need not be resolved at all, which is nearly always.
    static bool CopiesOntoItself(const ReadSource& read, int parent,
                                 const std::string& destination) {
        const std::string& from = *read.path;
        const struct stat& sourceStat = read.status;
        if (parent >= 0) {
            struct stat existing {};
            const bool sameObject =
                ::fstatat(parent, LastComponent(destination).c_str(), &existing, 0) == 0 &&
                existing.st_dev == sourceStat.st_dev && existing.st_ino == sourceStat.st_ino;
            struct stat folder {};
            const bool mayBeInside = S_ISDIR(sourceStat.st_mode) &&
                                     (::fstat(parent, &folder) != 0 ||
                                      MayHoldFolder(read.tree, folder.st_dev, folder.st_ino));
            if (!sameObject && !mayBeInside) return false;
        }
        const std::optional<std::string> source = RealPath(from);
        if (!source) return false;
        if (const std::optional<std::string> existing = RealPath(destination)) {
            if (*existing == *source) return true;
        }
        if (!S_ISDIR(sourceStat.st_mode)) return false;
        const std::optional<std::string> parentPath = RealPath(ParentOf(destination));
        if (!parentPath) return false;
        return *parentPath == *source || parentPath->rfind(*source + "/", 0) == 0 || *source == "/";
    }

    // Copies `entry`, found in `from` (at the top level a whole path, followed when it is a
    // link), into `to` as `toName`. shown_ holds the entry's path as failures name it.
    bool CopyEntry(int from, const SourceEntry& entry, bool top, int to,
                   const std::string& toName) {
        if (cancelled_) return false;
        switch (entry.type) {
            case 0:
                return Fail(shown_, entry.error);
            case S_IFDIR:
                return CopyFolder(from, entry, top, to, toName);
            case S_IFREG:
                return CopyFile(from, entry.name, top, to, toName);
            case S_IFLNK:
                return CopyLink(from, entry.name, to, toName);
            default:
                return Fail(shown_, EINVAL, u"It is neither a file nor a folder.");
        }
    }

    bool CopyFolder(int from, const SourceEntry& folder, bool top, int to,
                    const std::string& toName) {
        Fd reopened;
        if (!folder.folder.ok()) {
            reopened.Reset(::openat(from, folder.name.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
            if (!reopened.ok()) return Fail(shown_, errno);
        }
        const int source = folder.folder.ok() ? folder.folder.get() : reopened.get();
        const mode_t mode = (folder.mode & 0777) | S_IRWXU;
        if (::mkdirat(to, toName.c_str(), mode) != 0 && errno != EEXIST) {
            return Fail(shown_, errno);
        }
        // A file or a link where the folder goes is not written through.
        const Fd target(
            ::openat(to, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!target.ok()) return Fail(shown_, errno == ELOOP ? EEXIST : errno);
        if (!Advance(1)) return false;

        if (folder.error != 0) return Fail(shown_, folder.error);
        // An entry that fails is left out, and the copy goes on with the next.
        bool copied = true;
        for (const SourceEntry& child : folder.entries) {
            const std::size_t length = shown_.size();
            shown_ += '/';
            shown_ += child.name;
            const bool done = CopyEntry(source, child, false, target.get(), child.name);
            shown_.resize(length);
            if (!done) {
                if (cancelled_) return false;
                copied = false;
            }
        }
        return copied;
    }

    bool CopyFile(int from, const std::string& name, bool top, int to, const std::string& toName) {
        const Fd source(
            ::openat(from, name.c_str(), O_RDONLY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
        if (!source.ok()) return Fail(shown_, errno);
        struct stat entry {};
        if (::fstat(source.get(), &entry) != 0) return Fail(shown_, errno);
        if (!S_ISREG(entry.st_mode)) return Fail(shown_, EINVAL, u"It is not a file.");

        // A new file is written in place. One that exists is replaced whole: a new file takes
        // its name once complete, so nothing is written through a link or into a file that
        // other names share, and a failed copy leaves the old one as it was.
        std::string temporary;
        Fd target(::openat(to, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
        if (!target.ok() && errno != EEXIST) return Fail(shown_, errno);
        for (int attempt = 0; attempt < 100 && !target.ok(); ++attempt) {
            temporary = Names().Next();
            target.Reset(::openat(to, temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!target.ok() && errno != EEXIST) break;
        }
        if (!target.ok()) return Fail(shown_, errno);
        const std::string& written = temporary.empty() ? toName : temporary;

        int error = CopyBytes(source.get(), target.get(), entry.st_size);
        if (error == 0) {
            // Like the shell, keep the file's permissions and its time of last change.
            const struct timespec times[2] = {entry.st_atim, entry.st_mtim};
            ::fchmod(target.get(), entry.st_mode & 0777);
            ::futimens(target.get(), times);
        }
        if (target.Close() != 0 && error == 0) error = errno;
        if (error == 0 && !temporary.empty() &&
            ::renameat(to, temporary.c_str(), to, toName.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            ::unlinkat(to, written.c_str(), 0);
            if (error == ECANCELED) return false;
            return Fail(shown_, error);
        }
        return Advance(1);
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
            if (!Advance(static_cast<std::uint64_t>(copied))) return ECANCELED;
        }
        return 0;
    }

    bool CopyLink(int from, const std::string& name, int to, const std::string& toName) {
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(from, name.c_str(), link.data(), link.size());
        if (length < 0) return Fail(shown_, errno);
        link.resize(static_cast<std::size_t>(length));

        std::string temporary;
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            temporary = Names().Next();
            error = ::symlinkat(link.c_str(), to, temporary.c_str()) == 0 ? 0 : errno;
        }
        if (error != 0) return Fail(shown_, error);
        if (::renameat(to, temporary.c_str(), to, toName.c_str()) != 0) {
            error = errno;
            ::unlinkat(to, temporary.c_str(), 0);
            return Fail(shown_, error);
        }
        return Advance(1);
    }

    // Made on first need only: most copies replace nothing, and seeding costs more than a
    // small file's copy.
    TemporaryNames& Names() {
        if (!names_) names_.emplace();
        return *names_;
    }

    // ---- removing

    void RemoveOne(const std::string& path) {
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0) {
            Fail(path, errno);
            return;
        }
        if (!S_ISDIR(entry.st_mode)) {
            if (::unlink(path.c_str()) != 0) Fail(path, errno);
            Advance(1);
            return;
        }
        const Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.ok()) {
            Fail(path, errno);
            return;
        }
        // A folder that keeps an entry stays; the entry has been named already.
        const bool emptied = RemoveContents(folder.get(), path);
        if (cancelled_) return;
        if (emptied && ::rmdir(path.c_str()) != 0) Fail(path, errno);
        Advance(1);
    }

    // Whether everything inside was removed.
    bool RemoveContents(int folder, const std::string& shown) {
        const std::optional<std::vector<std::string>> names = ListNames(folder);
        if (!names) return Fail(shown, errno);
        bool emptied = true;
        for (const std::string& name : *names) {
            if (cancelled_) return false;
            const std::string path = shown + "/" + name;
            struct stat entry {};
            if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                emptied = Fail(path, errno);
                continue;
            }
            int flags = 0;
            if (S_ISDIR(entry.st_mode)) {
                // O_NOFOLLOW: should a link have taken the folder's place meanwhile, it is not
                // entered.
                const Fd child(::openat(folder, name.c_str(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!child.ok()) {
                    emptied = Fail(path, errno);
                    continue;
                }
                const bool childEmptied = RemoveContents(child.get(), path);
                if (cancelled_) return false;
                if (!childEmptied) {
                    emptied = false;
                    Advance(1);
                    continue;
                }
                flags = AT_REMOVEDIR;
            }
            if (::unlinkat(folder, name.c_str(), flags) != 0) emptied = Fail(path, errno);
            Advance(1);
        }
        return emptied;
    }

    // ---- progress and failures

    void BeginProgress(std::uint64_t total) {
        if (!showProgress_) return;
        feedback_->ProgressBegin(copying_ ? u"Copying..." : u"Deleting...", total);
        progressShown_ = true;
    }

    // Units of work in removing an entry: one per entry under it, links not followed.
    static std::uint64_t CountEntries(int from, const std::string& name) {
        struct stat entry {};
        if (::fstatat(from, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return 0;
        std::uint64_t units = 1;
        if (!S_ISDIR(entry.st_mode)) return units;
        const Fd folder(
            ::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (!folder.ok()) return units;
        if (const std::optional<std::vector<std::string>> names = ListNames(folder.get())) {
            for (const std::string& child : *names) units += CountEntries(folder.get(), child);
        }
        return units;
    }

    bool Advance(std::uint64_t units) {
        if (cancelled_) return false;
        done_ += units;
        if (progressShown_ && !feedback_->ProgressAdvance(done_)) cancelled_ = true;
        return !cancelled_;
    }

    bool Fail(const std::u16string& shown, int error, const std::u16string& reason = {}) {
        if (leftOut_ != nullptr) leftOut_->push_back({shown, LeftOutItem::Reason::Failed});
        if (firstError_ == 0) {
            firstError_ = error != 0 ? error : EIO;
            firstFailure_ =
                (copying_ ? u"Cannot copy '" : u"Cannot delete '") + shown + u"': " +
                (reason.empty() ? NameFromUtf8(std::generic_category().message(firstError_)) + u"."
                                : reason);
        }
        return false;
    }

    bool Fail(const std::string& path, int error, const std::u16string& reason = {}) {
        return Fail(NameFromUtf8(path), error, reason);
    }

    // The source is fine, but the folder it is to go to is not.
    bool FailTarget(const std::string& from, const std::string& folder, int error) {
        return Fail(from, error,
                    u"The target folder '" + NameFromUtf8(folder) + u"' cannot be used: " +
                        NameFromUtf8(std::generic_category().message(error)) + u".");
    }

    std::int32_t Finish() {
        if (progressShown_) feedback_->ProgressEnd();
        if (cancelled_) return ECANCELED;
        if (firstError_ != 0 && showErrors_) {
            feedback_->ReportError(copying_ ? kCopyErrorTitle : kDeleteErrorTitle, firstFailure_);
        }
        return firstError_;
    }

    ShellFeedback* feedback_;
    std::vector<LeftOutItem>* leftOut_;
    bool showProgress_;
    bool showErrors_;
    bool progressShown_ = false;
    bool cancelled_ = false;
    std::uint64_t done_ = 0;
    bool copying_ = true;
    int firstError_ = 0;
    std::u16string firstFailure_;
    std::string shown_;  // the path of the entry being copied, as a failure names it
    std::optional<TemporaryNames> names_;
};

}  // namespace

std::int32_t RunShellOperation(const ShellFileOperation& operation, ShellFeedback* feedback) {
    const std::vector<std::u16string> sources = SplitPathList(operation.from);
    ShellRun run(feedback, operation.flags, operation.leftOut);
    if (operation.function == kFoCopy) {
        const std::vector<std::u16string> targets = SplitPathList(operation.to);
        if (sources.empty() || targets.empty()) return EINVAL;
        return run.Copy(sources, targets.front());
    }
    if (operation.function == kFoDelete) {
        if (sources.empty()) return EINVAL;
        return run.Delete(sources);
    }
    return EINVAL;
}

}  // namespace orvane
