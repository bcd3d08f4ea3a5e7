// A store file's connection: its header and stray log looked at, then the file opened with this
// store's settings; the busy handler that takes every wait out of one span of time; the idle
// connection checked against the file before it serves again.
#include "platform/linux/StoreConnection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>
#include <utility>

#include "platform/linux/RealPath.h"
#include "platform/linux/StoreFile.h"
#include "platform/linux/StoreRows.h"

namespace orvane {

namespace {

// Long enough to wait out another process's short write, short enough not to hang the GUI. All
// waits share one such span, and the next span opens only once kLockWaitPeriod has passed since
// the last one opened: a start, whose operations follow each other closely, waits 5 s at most in
// all, however many statements meet the lock.
constexpr auto kLockWaitSpan = std::chrono::seconds(5);
constexpr auto kLockWaitPeriod = std::chrono::seconds(10);
constexpr auto kLockRetryPause = std::chrono::milliseconds(10);

int WaitForLock(void* state, int) {
    auto& wait = static_cast<LockWait*>(state)->opened;
    const auto now = std::chrono::steady_clock::now();
    if (!wait || now >= *wait + kLockWaitPeriod) {
        wait = now;
    }
    const auto end = *wait + kLockWaitSpan;
    if (now >= end) {
        return 0;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, kLockRetryPause));
    return 1;
}

// Makes `db` wait on `wait`'s span whenever it meets a lock.
void WaitForLocks(sqlite3* db, LockWait& wait) { sqlite3_busy_handler(db, WaitForLock, &wait); }

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A log (even an empty one) beside the file: a connection in WAL mode, or one that another
// program left or copied there.
bool LogBeside(const std::string& target) {
    struct stat info {};
    return ::lstat((target + "-wal").c_str(), &info) == 0 || errno != ENOENT;
}

// Whether `now` is the file `then` was, unchanged since: another file at the store's place,
// or bytes written into it, can only be trusted after the checks of a new opening.
bool SameFileUnchanged(const struct stat& then, const struct stat& now) {
    return then.st_dev == now.st_dev && then.st_ino == now.st_ino && then.st_size == now.st_size &&
           SameTime(then.st_mtim, now.st_mtim) && SameTime(then.st_ctim, now.st_ctim);
}

}  // namespace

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

sqlite3* KeptConnection::Take(const std::string& file, ConnectionOrigin& origin) {
    if (db_ == nullptr) {
        return nullptr;
    }
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0 || !SameFileUnchanged(origin_.file, now) ||
        LogBeside(origin_.target)) {
        Close();
        return nullptr;
    }
    origin = std::move(origin_);
    return std::exchange(db_, nullptr);
}

void KeptConnection::Keep(sqlite3* db, ConnectionOrigin origin) {
    if (db == nullptr) {
        return;
    }
    if (db_ != nullptr || sqlite3_get_autocommit(db) == 0 ||
        sqlite3_next_stmt(db, nullptr) != nullptr || LogBeside(origin.target)) {
        // Rolls back a transaction still open.
        sqlite3_close_v2(db);
        return;
    }
    db_ = db;
    origin_ = std::move(origin);
}

void KeptConnection::Close() { sqlite3_close_v2(std::exchange(db_, nullptr)); }

}  // namespace orvane
