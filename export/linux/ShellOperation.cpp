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
#include <vector>

#include "export/ShellPathList.h"
#include "export/linux/PathParts.h"
#include "platform/linux/RealPath.h"
#include "platform/linux/Utf8.h"

namespace orvane {

namespace {

constexpr char16_t kCopyErrorTitle[] = u"Error Copying File or Folder";
constexpr char16_t kDeleteErrorTitle[] = u"Error Deleting File or Folder";

// Large enough that the kernel copies efficiently, small enough to keep progress moving.
constexpr std::size_t kChunkBytes = 8 * 1024 * 1024;
constexpr std::size_t kBufferBytes = 256 * 1024;

// Owns one file descriptor.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Closes now, so that a failing close can be seen; -1 with errno set on failure.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd);
    }

  private:
    int fd_;
};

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
        BeginProgress(sources, true);
        for (const std::u16string& source : sources) {
            if (!CopyOne(source, *target8) && cancelled_) break;
        }
        return Finish();
    }

    std::int32_t Delete(const std::vector<std::u16string>& paths) {
        copying_ = false;
        BeginProgress(paths, false);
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

    bool CopyOne(const std::u16string& source, const std::string& target) {
        const std::optional<std::string> source8 = PathToUtf8(source);
        if (!source8) return Fail(source, EINVAL);
        const std::string from = StripTrailingSlashes(*source8);
        struct stat sourceStat {};
        if (::stat(from.c_str(), &sourceStat) != 0) return Fail(from, errno);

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
        if (CopiesOntoItself(from, sourceStat, destination)) {
            return Fail(from, EINVAL, u"The destination is the source itself or lies inside it.");
        }

        const std::string parentPath = ParentOf(destination);
        const Fd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.ok()) return FailTarget(from, parentPath, errno);
        return CopyEntry(AT_FDCWD, from, true, parent.get(), LastComponent(destination), from);
    }

    static bool CopiesOntoItself(const std::string& from, const struct stat& sourceStat,
                                 const std::string& destination) {
        const std::optional<std::string> source = RealPath(from);
        if (!source) return false;
        if (const std::optional<std::string> existing = RealPath(destination)) {
            if (*existing == *source) return true;
        }
        if (!S_ISDIR(sourceStat.st_mode)) return false;
        const std::optional<std::string> parent = RealPath(ParentOf(destination));
        if (!parent) return false;
        return *parent == *source || parent->rfind(*source + "/", 0) == 0 || *source == "/";
    }

    // Copies the entry `name` of `from` (at the top level a whole path, followed when it is a
    // link) into `to` as `toName`.
    bool CopyEntry(int from, const std::string& name, bool top, int to, const std::string& toName,
                   const std::string& shown) {
        if (cancelled_) return false;
        struct stat entry {};
        if (::fstatat(from, name.c_str(), &entry, top ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
            return Fail(shown, errno);
        }
        if (S_ISDIR(entry.st_mode)) return CopyFolder(from, name, top, entry, to, toName, shown);
        if (S_ISREG(entry.st_mode)) return CopyFile(from, name, top, to, toName, shown);
        if (S_ISLNK(entry.st_mode)) return CopyLink(from, name, to, toName, shown);
        return Fail(shown, EINVAL, u"It is neither a file nor a folder.");
    }

    bool CopyFolder(int from, const std::string& name, bool top, const struct stat& entry, int to,
                    const std::string& toName, const std::string& shown) {
        const Fd source(::openat(from, name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
        if (!source.ok()) return Fail(shown, errno);
        const mode_t mode = (entry.st_mode & 0777) | S_IRWXU;
        if (::mkdirat(to, toName.c_str(), mode) != 0 && errno != EEXIST) return Fail(shown, errno);
        // A file or a link where the folder goes is not written through.
        const Fd target(
            ::openat(to, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!target.ok()) return Fail(shown, errno == ELOOP ? EEXIST : errno);
        if (!Advance(1)) return false;

        const std::optional<std::vector<std::string>> names = ListNames(source.get());
        if (!names) return Fail(shown, errno);
        // An entry that fails is left out, and the copy goes on with the next.
        bool copied = true;
        for (const std::string& child : *names) {
            if (!CopyEntry(source.get(), child, false, target.get(), child, shown + "/" + child)) {
                if (cancelled_) return false;
                copied = false;
            }
        }
        return copied;
    }

    bool CopyFile(int from, const std::string& name, bool top, int to, const std::string& toName,
                  const std::string& shown) {
        const Fd source(
            ::openat(from, name.c_str(), O_RDONLY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
        if (!source.ok()) return Fail(shown, errno);
        struct stat entry {};
        if (::fstat(source.get(), &entry) != 0) return Fail(shown, errno);
        if (!S_ISREG(entry.st_mode)) return Fail(shown, EINVAL, u"It is not a file.");

        // A new file is written in place. One that exists is replaced whole: a new file takes
        // its name once complete, so nothing is written through a link or into a file that
        // other names share, and a failed copy leaves the old one as it was.
        std::string temporary;
        Fd target(::openat(to, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600));
        if (!target.ok() && errno != EEXIST) return Fail(shown, errno);
        for (int attempt = 0; attempt < 100 && !target.ok(); ++attempt) {
            temporary = names_.Next();
            target.Reset(::openat(to, temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!target.ok() && errno != EEXIST) break;
        }
        if (!target.ok()) return Fail(shown, errno);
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
            return Fail(shown, error);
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

    bool CopyLink(int from, const std::string& name, int to, const std::string& toName,
                  const std::string& shown) {
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(from, name.c_str(), link.data(), link.size());
        if (length < 0) return Fail(shown, errno);
        link.resize(static_cast<std::size_t>(length));

        std::string temporary;
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            temporary = names_.Next();
            error = ::symlinkat(link.c_str(), to, temporary.c_str()) == 0 ? 0 : errno;
        }
        if (error != 0) return Fail(shown, error);
        if (::renameat(to, temporary.c_str(), to, toName.c_str()) != 0) {
            error = errno;
            ::unlinkat(to, temporary.c_str(), 0);
            return Fail(shown, error);
        }
        return Advance(1);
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

    void BeginProgress(const std::vector<std::u16string>& paths, bool countBytes) {
        if (!showProgress_) return;
        std::uint64_t total = 0;
        for (const std::u16string& path : paths) {
            if (const std::optional<std::string> path8 = PathToUtf8(path)) {
                total += Measure(AT_FDCWD, StripTrailingSlashes(*path8), !countBytes, countBytes);
            }
        }
        feedback_->ProgressBegin(copying_ ? u"Copying..." : u"Deleting...", total);
        progressShown_ = true;
    }

    // Units of work under an entry: one per entry, plus its bytes when they are copied.
    static std::uint64_t Measure(int from, const std::string& name, bool linkItself,
                                 bool countBytes) {
        struct stat entry {};
        if (::fstatat(from, name.c_str(), &entry, linkItself ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
            return 0;
        }
        std::uint64_t units = 1;
        if (S_ISREG(entry.st_mode) && countBytes)
            units += static_cast<std::uint64_t>(entry.st_size);
        if (!S_ISDIR(entry.st_mode)) return units;
        const Fd folder(
            ::openat(from, name.c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC | (linkItself ? O_NOFOLLOW : 0)));
        if (!folder.ok()) return units;
        if (const std::optional<std::vector<std::string>> names = ListNames(folder.get())) {
            for (const std::string& child : *names) {
                units += Measure(folder.get(), child, true, countBytes);
            }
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
    TemporaryNames names_;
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
