// A store file's header and stray log looked at, then the file opened with this store's settings.
#include "platform/linux/StoreConnection.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/linux/RealPath.h"
#include "platform/linux/SqliteStatement.h"
#include "platform/linux/StoreFile.h"
#include "platform/linux/StoreStatus.h"

namespace orvane {

bool ConnectionOpens(sqlite3* db, const struct stat& file) {
    const char* name = sqlite3_db_filename(db, "main");
    struct stat named {};
    int moved = 1;
    return S_ISREG(file.st_mode) && name != nullptr && ::stat(name, &named) == 0 &&
           named.st_dev == file.st_dev && named.st_ino == file.st_ino &&
           sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved == 0;
}

RegStatus OpenStoreFile(const std::string& file, LockWait& wait, sqlite3*& db,
                        std::string& strayJournalKeptAs, std::optional<ConnectionOrigin>& origin) {
    db = nullptr;
    strayJournalKeptAs.clear();
    origin.reset();
    if (file.empty()) {
        return kRegNotFound;
    }
    // Only a file that is not there reads as an empty root; one that cannot be reached is a
    // failure.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kRegNotFound : kRegAccessDenied;
    }
    // SQLite would open a device or a FIFO for writing, and a read of a FIFO waits for ever.
    if (!S_ISREG(info.st_mode)) {
        return kRegBadDatabase;
    }
    // Opened by its real path, and refused should that have become a link meanwhile: SQLite
    // then gets the file looked at here, or none.
    const std::optional<std::string> target = RealPath(file);
    if (!target) {
        return kRegAccessDenied;
    }
    // What SQLite would get wrong is looked at first: it takes a short file of other bytes for an
    // empty database, and applies a log beside a file that has none of its own.
    std::optional<std::string> rollbackTarget;
    if (info.st_size > 0) {
        switch (ReadStoreFileHeader(file)) {
            case StoreFileHeader::Unreadable:
                return errno == EACCES || errno == EPERM ? kRegAccessDenied : kRegIoFailed;
            case StoreFileHeader::NotDatabase:
                return kRegBadDatabase;
            case StoreFileHeader::RollbackJournal:
                // Never opened with a log it could not move away from it.
                if (!SetAsideStrayJournal(*target, strayJournalKeptAs)) {
                    return kRegCannotWrite;
                }
                rollbackTarget = target;
                break;
            default:
                break;
        }
    }
    // A real path is absolute, so it can never be read as a "file:" URI.
    const int status = sqlite3_open_v2(
        target->c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    if (status != SQLITE_OK || !ConnectionOpens(db, info)) {
        sqlite3_close_v2(db);
        db = nullptr;
        return status != SQLITE_OK ? StatusOf(status) : kRegBadDatabase;
    }
    WaitForLocks(db, wait);
    // Settings of this connection only. The journal mode is left as the file has it: switching
    // another program's database out of WAL would write into it. BeginWrite switches ours back.
    Exec(db, "PRAGMA synchronous = FULL");
    Exec(db, "PRAGMA foreign_keys = ON");
    // What was looked at above is what SQLite opened only when the file is still the same,
    // unchanged.
    struct stat opened {};
    if (rollbackTarget && ::stat(file.c_str(), &opened) == 0 && SameFileUnchanged(info, opened)) {
        origin = ConnectionOrigin{opened, std::move(*rollbackTarget)};
    }
    return kRegOk;
}

}  // namespace orvane
