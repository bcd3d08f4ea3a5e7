// The store file's folders, creation, header and the files set aside beside it, with plain file
// calls: names looked at with lstat, renames with RENAME_NOREPLACE.
#include "platform/linux/StoreFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

constexpr char kMagic[] = "SQLite format 3";  // with its terminator: the first 16 bytes

// Whether anything is at `path`, a link that leads nowhere included. A path that cannot be looked
// at counts as taken.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Renames `from` to `to` unless `to` exists; errno says why it did not.
bool RenameNew(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The files SQLite keeps beside a database, which belong to it: a new file of the same name
// must not inherit them.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool ExistsWithCompanions(const std::string& path) {
    if (Exists(path)) return true;
    for (const char* suffix : kCompanionSuffixes) {
        if (Exists(path + suffix)) return true;
    }
    return false;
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

StoreFileHeader ReadStoreFileHeader(const std::string& file) {
    // A FIFO swapped in since the file was looked at must not keep the open waiting.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return StoreFileHeader::Unreadable;
    }
    unsigned char header[20] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof header)) {
        const ssize_t n = ::read(fd, header + got, sizeof header - static_cast<std::size_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return StoreFileHeader::Unreadable;
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    if (got == 0) {
        return StoreFileHeader::Empty;
    }
    if (got < static_cast<ssize_t>(sizeof kMagic) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return StoreFileHeader::NotDatabase;
    }
    if (got < static_cast<ssize_t>(sizeof header)) {
        return StoreFileHeader::Other;
    }
    // Bytes 18 and 19: the file format's write and read versions, 1 for rollback, 2 for WAL.
    if (header[18] == 1 && header[19] == 1) return StoreFileHeader::RollbackJournal;
    if (header[18] == 2 && header[19] == 2) return StoreFileHeader::WriteAheadLog;
    return StoreFileHeader::Other;
}

bool SetAsideStrayJournal(const std::string& target, std::string& keptAs) {
    keptAs.clear();
    const std::string wal = target + "-wal";
    const std::string shm = target + "-shm";
    struct stat info {};
    if (::lstat(wal.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    // SQLite passes over an empty log, as it holds nothing to apply.
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        return true;
    }
    std::string walTo = wal + ".stray";
    std::string shmTo = shm + ".stray";
    // A name another process takes meanwhile is passed over like one taken before.
    for (int n = 2;; ++n) {
        if (!Exists(walTo) && !Exists(shmTo)) {
            if (RenameNew(wal, walTo)) break;
            if (errno != EEXIST) return false;
        }
        walTo = wal + ".stray." + std::to_string(n);
        shmTo = shm + ".stray." + std::to_string(n);
    }
    // The index goes with its log where it can; left behind without the log, it changes nothing.
    if (Exists(shm)) RenameNew(shm, shmTo);
    keptAs = walTo;
    return true;
}

std::string SetAsidePath(const std::string& target) {
    std::string path = target + ".damaged";
    for (int n = 2; ExistsWithCompanions(path); ++n) {
        path = target + ".damaged." + std::to_string(n);
    }
    return path;
}

bool MoveWithCompanions(const std::string& from, const std::string& to, int& error) {
    std::vector<std::string> moved;
    bool ok = true;
    for (const char* suffix : kCompanionSuffixes) {
        if (!Exists(from + suffix)) continue;
        if (!RenameNew(from + suffix, to + suffix)) {
            ok = false;
            break;
        }
        moved.emplace_back(suffix);
    }
    if (ok && RenameNew(from, to)) {
        return true;
    }
    error = errno;
    for (const std::string& suffix : moved) {
        RenameNew(to + suffix, from + suffix);
    }
    return false;
}

}  // namespace orvane
