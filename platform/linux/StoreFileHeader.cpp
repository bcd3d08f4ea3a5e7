// A store file's header, read with plain file calls.
#include "platform/linux/StoreFileHeader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane {

namespace {

constexpr char kMagic[] = "SQLite format 3";  // with its terminator: the first 16 bytes

}  // namespace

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

}  // namespace orvane
