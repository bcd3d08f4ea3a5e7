// A store file's header, read before SQLite opens the file, and a stray WAL set aside.
#include "platform/linux/StoreFileHeader.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane {

namespace {

constexpr char kMagic[] = "SQLite format 3";  // with its terminator: the first 16 bytes

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool RenameNew(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

StoreFileHeader ReadStoreFileHeader(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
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

}  // namespace orvane
