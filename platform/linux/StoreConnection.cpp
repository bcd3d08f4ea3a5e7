// A store file's header and stray log looked at, then the file opened with this store's settings.
#include "platform/linux/StoreConnection.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/linux/RealPath.h"
#include "platform/linux/SqliteStatement.h"
#include "platform/linux/StoreFileHeader.h"
#include "platform/linux/StoreStatus.h"
#include "platform/linux/StrayJournal.h"

namespace orvane {

RegStatus OpenStoreFile(const std::string& file, LockWait& wait, sqlite3*& db,
                        std::string& strayJournalKeptAs, std::optional<ConnectionOrigin>& origin) {
    db = nullptr;
    strayJournalKeptAs.clear();
    origin.reset();
    if (file.empty()) {
        return kFileNotFound;
    }
    // Only a file that is not there reads as an empty root; one that cannot be reached is a
    // failure.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : kAccessDenied;
    }
    // What SQLite would get wrong is looked at first: it takes a short file of other bytes for an
    // empty database, and applies a log beside a file that has none of its own.
    std::optional<std::string> rollbackTarget;
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        switch (ReadStoreFileHeader(file)) {
            case StoreFileHeader::Unreadable:
                return errno == EACCES || errno == EPERM ? kAccessDenied : kIoFailed;
            case StoreFileHeader::NotDatabase:
                return kBadDatabase;
            case StoreFileHeader::RollbackJournal: {
                const std::optional<std::string> target = RealPath(file);
                // Never opened with a log it could not move away from it.
                if (!target || !SetAsideStrayJournal(*target, strayJournalKeptAs)) {
                    return kCannotWrite;
                }
                rollbackTarget = target;
                break;
            }
            default:
                break;
        }
    }
    // A relative name is made explicit so that it can never be read as a "file:" URI.
    const std::string name = file.front() == '/' ? file : "./" + file;
    const int status =
        sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        return StatusOf(status);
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
