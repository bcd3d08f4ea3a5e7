// The idle connection of a store file, checked against the file before it serves again.
#include "platform/linux/KeptConnection.h"

#include <sqlite3.h>

#include <cerrno>
#include <utility>

namespace orvane {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A log (even an empty one) beside the file: a connection in WAL mode, or one that another
// program left or copied there.
bool LogBeside(const std::string& target) {
    struct stat info {};
    return ::lstat((target + "-wal").c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

bool SameFileUnchanged(const struct stat& then, const struct stat& now) {
    return then.st_dev == now.st_dev && then.st_ino == now.st_ino && then.st_size == now.st_size &&
           SameTime(then.st_mtim, now.st_mtim) && SameTime(then.st_ctim, now.st_ctim);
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
