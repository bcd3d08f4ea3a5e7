// The Linux file system beneath the export: POSIX calls, and copies and deletions done here.
#include "export/PlatformFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "export/linux/Fd.h"
#include "export/linux/HeldFolder.h"
#include "export/linux/LinkSafeReplace.h"
#include "export/linux/PathParts.h"
#include "export/linux/ShellOperation.h"
#include "platform/Utf8.h"

namespace orvane {

namespace {

[[noreturn]] void Raise(const std::string& what, const std::string& path, int error) {
    throw FileSystemError(what + " " + path + ": " + std::generic_category().message(error));
}

std::string NativePath(const std::u16string& path) {
    std::optional<std::string> native = PathToUtf8(path);
    if (!native) throw FileSystemError("a path that cannot name a file here");
    return *native;
}

// "*" matches any run of characters and "?" any one; nothing else is special.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::u16string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Linux has no hidden or system marks; a name starting with "." is what its tools hide.
bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

bool Counts(const struct stat& entry, bool foldersCount) {
    return S_ISREG(entry.st_mode) || (foldersCount && S_ISDIR(entry.st_mode));
}

// A missing folder on the way means nothing matches; any other failure is an error.
bool MeansNoMatch(int error) { return error == ENOENT || error == ENOTDIR; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The name of the existing entry `name` in `folder` as the folder stores it. A file system that
// ignores case (FAT, exFAT, CIFS, ext4 casefold) finds "Orvane-USB" as "orvane-usb" too, and
// only the folder's own listing tells them apart; the exact name wins where both are stored.
// Letters are folded as ASCII only: a name stored with other letters in another case, or in a
// folder that cannot be read, keeps the name asked for.
std::string StoredName(const std::string& folder, const std::string& name) {
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) return name;
    bool exact = false;
    std::optional<std::string> folded;
    while (!exact) {
        const dirent* item = ::readdir(stream);
        if (item == nullptr) break;
        const std::string_view stored = item->d_name;
        exact = stored == name;
        if (!folded && EqualIgnoringAsciiCase(stored, name)) folded = std::string(stored);
    }
    ::closedir(stream);
    return exact ? name : folded.value_or(name);
}

std::string LowerAscii(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return name;
}

// One read of a folder; a name looked up afterwards costs no further listing, and at most one
// stat when the folder does not store it exactly so.
class LinuxFolderListing final : public FolderListing {
  public:
    LinuxFolderListing(std::string folder, bool foldersCount)
        : folder_(std::move(folder)), foldersCount_(foldersCount) {}

    void Read() {
        DIR* stream = ::opendir(folder_.c_str());
        if (stream == nullptr) {
            if (MeansNoMatch(errno)) return;
            Raise("cannot list", folder_, errno);
        }
        const int descriptor = ::dirfd(stream);
        errno = 0;
        while (const dirent* item = ::readdir(stream)) {
            std::string name = item->d_name;
            if (!IsHiddenName(name)) {
                Kind kind;
                if (item->d_type == DT_REG || item->d_type == DT_DIR) {
                    // Neither is a link, so the listing tells what a stat would.
                    kind.counts = item->d_type == DT_REG || foldersCount_;
                } else {
                    struct stat entry {};
                    kind.error = ::fstatat(descriptor, name.c_str(), &entry, 0) == 0 ? 0 : errno;
                    kind.counts = kind.error == 0 && Counts(entry, foldersCount_);
                }
                folded_.emplace(LowerAscii(name), name);  // the first one stored wins
                entries_.emplace(std::move(name), kind);
            }
            errno = 0;
        }
        const int error = errno;
        ::closedir(stream);
        if (error != 0) Raise("cannot list", folder_, error);
    }

    std::u16string FirstName(const std::u16string& name) override {
        const std::string native = NativePath(name);
        if (native.empty() || IsHiddenName(native)) return {};
        const std::string path = folder_ + "/" + native;
        const auto found = entries_.find(native);
        if (found != entries_.end()) {
            const int error = found->second.error;
            if (error != 0 && !MeansNoMatch(error)) Raise("cannot list", path, error);
            return found->second.counts ? NameFromUtf8(native) : std::u16string();
        }
        // Stored in another spelling, which a file system that ignores case still finds.
        struct stat entry {};
        if (::stat(path.c_str(), &entry) != 0) {
            if (MeansNoMatch(errno)) return {};
            Raise("cannot list", path, errno);
        }
        if (!Counts(entry, foldersCount_)) return {};
        const auto folded = folded_.find(LowerAscii(native));
        return NameFromUtf8(folded != folded_.end() ? folded->second : native);
    }

  private:
    struct Kind {
        int error = 0;  // what reading the entry's kind failed with, 0 when it was read
        bool counts = false;
    };

    std::string folder_;
    bool foldersCount_;
    std::unordered_map<std::string, Kind> entries_;
    std::unordered_map<std::string, std::string> folded_;  // ASCII lower case -> stored name
};

class LinuxFileSystem final : public FileSystemApi {
  public:
    explicit LinuxFileSystem(const PlatformFileSystemOptions& options) : options_(options) {}

    std::u16string ProgramFolder() override {
        if (!options_.programFolder.empty()) return options_.programFolder;
        std::string program(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) return u"/";
        program.resize(static_cast<std::size_t>(length));
        return NameFromUtf8(program.substr(0, program.rfind('/') + 1));
    }

    std::u16string PackagedProgramPrefix() override {
        if (!options_.packagedProgramPrefix.empty()) return options_.packagedProgramPrefix;
        return u"/usr";
    }

    FolderAccess ProbeFolder(const std::u16string& folder) override {
        const std::optional<std::string> native = PathToUtf8(folder);
        if (!native) return FolderAccess::Missing;
        // A hidden folder of a name nobody else has: made and removed, it leaves nothing behind.
        std::string probe = *native + "/.orvane-probe-XXXXXX";
        if (::mkdtemp(probe.data()) != nullptr) {
            ::rmdir(probe.c_str());
            return FolderAccess::Writable;
        }
        struct stat entry {};
        const std::string path = native->empty() ? std::string("/") : *native;
        if (::stat(path.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) {
            return FolderAccess::Missing;
        }
        return FolderAccess::ReadOnly;
    }

    std::u16string GetEnvironment(const std::u16string& name) override {
        const std::optional<std::string> native = PathToUtf8(name);
        if (!native || native->empty() || native->find('=') != std::string::npos) return {};
        const char* value = std::getenv(native->c_str());
        return value == nullptr ? std::u16string() : NameFromUtf8(value);
    }

    std::u16string ListFirstName(const std::u16string& path, bool foldersCount) override {
        const std::string native = NativePath(path);
        const std::string folder = ParentOf(native);
        const std::string last = LastComponent(native);
        if (last.empty() || IsHiddenName(last)) return {};

        if (last.find_first_of("*?") == std::string::npos) {
            struct stat entry {};
            if (::stat(native.c_str(), &entry) != 0) {
                if (MeansNoMatch(errno)) return {};
                Raise("cannot list", native, errno);
            }
            return Counts(entry, foldersCount) ? NameFromUtf8(StoredName(folder, last))
                                               : std::u16string();
        }

        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) {
            if (MeansNoMatch(errno)) return {};
            Raise("cannot list", folder, errno);
        }
        DIR* stream = ::fdopendir(descriptor);
        if (stream == nullptr) {
            const int error = errno;
            ::close(descriptor);
            Raise("cannot list", folder, error);
        }
        // The order of a folder's entries is not defined here, so the first name in code unit
        // order stands for "the first entry".
        const std::u16string pattern = NameFromUtf8(last);
        std::optional<std::u16string> first;
        errno = 0;
        while (const dirent* item = ::readdir(stream)) {
            const std::string name = item->d_name;
            const std::u16string wide = NameFromUtf8(name);
            struct stat entry {};
            if (!IsHiddenName(name) && MatchesPattern(pattern, wide) &&
                ::fstatat(descriptor, name.c_str(), &entry, 0) == 0 &&
                Counts(entry, foldersCount) && (!first || wide < *first)) {
                first = wide;
            }
            errno = 0;
        }
        const int error = errno;
        ::closedir(stream);
        if (error != 0) Raise("cannot list", folder, error);
        return first.value_or(std::u16string());
    }

    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder,
                                              bool foldersCount) override {
        auto listing = std::make_unique<LinuxFolderListing>(NativePath(folder), foldersCount);
        listing->Read();
        return listing;
    }

    void MakeFolder(const std::u16string& path) override {
        const std::string native = NativePath(path);
        if (const std::optional<std::string> inside = held_.Inside(native)) {
            std::string name;
            const Fd parent = HeldParent(*inside, native, "cannot make folder", EEXIST, name);
            if (::mkdirat(parent.get(), name.c_str(), 0777) != 0) {
                Raise("cannot make folder", native, errno);
            }
            return;
        }
        if (::mkdir(native.c_str(), 0777) != 0) Raise("cannot make folder", native, errno);
    }

    void WriteFileBytes(const std::u16string& path, const Bytes& bytes) override {
        const std::string native = NativePath(path);
        if (const std::optional<std::string> inside = held_.Inside(native)) {
            std::string name;
            const Fd parent = HeldParent(*inside, native, "cannot write", EISDIR, name);
            if (const int error = WriteInFolder(parent.get(), name, bytes); error != 0) {
                Raise("cannot write", native, error);
            }
            return;
        }
        const std::string folder = ParentOf(native);

        // A hidden new file beside the target, filled and flushed, then renamed over it: the
        // target holds the old bytes or all of the new ones, whenever the program stops.
        std::string temporary = folder + "/.orvane-write-XXXXXX";
        const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0) Raise("cannot write", native, errno);
        int error = 0;
        for (std::size_t written = 0; error == 0 && written < bytes.size();) {
            const ssize_t now = ::write(descriptor, bytes.data() + written, bytes.size() - written);
            if (now < 0 && errno != EINTR) error = errno;
            if (now > 0) written += static_cast<std::size_t>(now);
        }
        if (error == 0 && ::fsync(descriptor) != 0) error = errno;
        if (::close(descriptor) != 0 && error == 0) error = errno;
        if (error == 0 && ::rename(temporary.c_str(), native.c_str()) != 0) error = errno;
        if (error != 0) {
            ::unlink(temporary.c_str());
            Raise("cannot write", native, error);
        }
        // Make the rename itself last; the bytes are in place either way.
        const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderDescriptor >= 0) {
            ::fsync(folderDescriptor);
            ::close(folderDescriptor);
        }
    }

    void Sleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(milliseconds, options_.longestPauseMilliseconds)));
    }

    std::int32_t FileOperation(const ShellFileOperation& operation) override {
        return RunShellOperation(operation, options_.feedback, &held_);
    }

    FolderHold HoldFolder(const std::u16string& path) override {
        const std::optional<std::string> native = PathToUtf8(path);
        if (!native || native->empty()) {
            held_.Release();
            return FolderHold::NotAFolder;
        }
        return held_.Hold(*native);
    }

    bool HeldFolderInPlace() override { return held_.InPlace(); }

    void ReleaseFolder() override { held_.Release(); }

  private:
    // The folder that will hold `native`, a path `inside` the held folder, opened through the
    // hold, with the last name in `name`. Raises `what` when it cannot be opened, and with
    // `heldItself` when `native` is the held folder itself, which neither write may replace.
    Fd HeldParent(const std::string& inside, const std::string& native, const std::string& what,
                  int heldItself, std::string& name) const {
        Fd parent = held_.OpenParent(inside, name);
        if (!parent.ok()) Raise(what, native, errno);
        if (name.empty()) Raise(what, native, heldItself);
        return parent;
    }

    // The bytes as a new hidden file in the folder open as `folder`, then renamed to `name`, as
    // WriteFileBytes does by path; 0, or the errno of the failure, with nothing left behind.
    int WriteInFolder(int folder, const std::string& name, const Bytes& bytes) {
        std::string temporary;
        Fd file;
        for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
            temporary = names_.Next();
            file.Reset(::openat(folder, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!file.ok() && errno != EEXIST) return errno;
        }
        if (!file.ok()) return EEXIST;
        int error = 0;
        for (std::size_t written = 0; error == 0 && written < bytes.size();) {
            const ssize_t now = ::write(file.get(), bytes.data() + written, bytes.size() - written);
            if (now < 0 && errno != EINTR) error = errno;
            if (now > 0) written += static_cast<std::size_t>(now);
        }
        if (error == 0 && ::fsync(file.get()) != 0) error = errno;
        if (file.Close() != 0 && error == 0) error = errno;
        if (error == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            ::unlinkat(folder, temporary.c_str(), 0);
            return error;
        }
        ::fsync(folder);
        return 0;
    }

    PlatformFileSystemOptions options_;
    HeldFolder held_;
    TemporaryNames names_;
};

}  // namespace

std::unique_ptr<FileSystemApi> OpenPlatformFileSystem(const PlatformFileSystemOptions& options) {
    return std::make_unique<LinuxFileSystem>(options);
}

}  // namespace orvane
