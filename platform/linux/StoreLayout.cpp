// The schema of the two tables, the layout told from sqlite_master and user_version, the integrity
// check, the journal mode, and the checks inside each write's transaction.
#include "platform/linux/StoreLayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/linux/StoreConnection.h"
#include "platform/linux/StoreRows.h"

namespace orvane {

namespace {

// PRAGMA user_version of the layout below; a file with another version is left alone.
constexpr int kFormatVersion = 1;

// A store some other program switched to WAL, against its layout's rule, is written only once it is
// back in rollback-journal mode.
bool InWalMode(sqlite3* db) {
    Statement mode(db, "PRAGMA journal_mode");
    if (mode.Step() != SQLITE_ROW) {
        return true;
    }
    const auto* text = sqlite3_column_text(mode.get(), 0);
    return text == nullptr || std::strcmp(reinterpret_cast<const char*>(text), "wal") == 0;
}

// Switches a store that another program put in WAL mode back to the rollback journal, its log
// checkpointed into the file first. SQLite cannot do that inside a transaction, so the layout is
// read in one of its own: another program's database keeps its mode.
RegStatus LeaveWalMode(sqlite3* db) {
    Layout layout = Layout::Foreign;
    RegStatus status = Exec(db, "BEGIN");
    if (status == kRegOk) {
        status = ReadLayout(db, layout);
    }
    Exec(db, "COMMIT");
    if (status != kRegOk) {
        return status;
    }
    if (layout != Layout::Ours && layout != Layout::Empty) {
        return kRegAccessDenied;
    }
    Statement mode(db, "PRAGMA journal_mode = DELETE");
    const int stepped = mode.Step();
    if (stepped != SQLITE_ROW) {
        return StatusOf(stepped);
    }
    return ColumnTextIs(mode, "delete") ? kRegOk : kRegBusy;
}

// Inside the write's transaction: the store's place (links followed) still leads to a regular
// file, the very one `db` has open. With `narrow`, a wider mode is then narrowed through that file
// itself, never through the path, which may lead elsewhere by now.
RegStatus CheckWrittenFile(const StoreFile& store, sqlite3* db, bool narrow) {
    // O_PATH opens nothing for reading or writing: a device or FIFO there is only looked at.
    const int place = ::open(store.file.c_str(), O_PATH | O_CLOEXEC);
    if (place < 0) {
        return kRegAccessDenied;
    }
    struct stat info {};
    RegStatus status =
        ::fstat(place, &info) == 0 && ConnectionOpens(db, info) ? kRegOk : kRegAccessDenied;
    const mode_t current = info.st_mode & 07777;
    if (status == kRegOk && narrow && store.narrowMode && (current & ~store.fileMode) != 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(place);
        if (::chmod(self.c_str(), current & store.fileMode) != 0) {
            status = kRegAccessDenied;
        }
    }
    ::close(place);
    return status;
}

}  // namespace

const char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys (
    path   TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
    parent TEXT COLLATE NOCASE REFERENCES reg_keys (path),
    CHECK ((path = '') = (parent IS NULL))
);
CREATE INDEX IF NOT EXISTS reg_keys_parent ON reg_keys (parent);
CREATE TABLE IF NOT EXISTS reg_values (
    key  TEXT NOT NULL COLLATE NOCASE REFERENCES reg_keys (path),
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL CHECK (type BETWEEN 0 AND 4294967295),
    data BLOB NOT NULL CHECK (typeof(data) = 'blob'),
    PRIMARY KEY (key, name)
);
INSERT OR IGNORE INTO reg_keys (path, parent) VALUES ('', NULL);
PRAGMA user_version = 1;
)sql";

RegStatus ReadLayout(sqlite3* db, Layout& layout) {
    std::int64_t version = 0;
    std::int64_t tables = 0;
    std::int64_t ours = 0;
    RegStatus status = ReadNumber(db, "PRAGMA user_version", version);
    if (status == kRegOk) {
        status = ReadNumber(db, "SELECT count(*) FROM sqlite_master", tables);
    }
    if (status == kRegOk) {
        status = ReadNumber(db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                            "name IN ('reg_keys', 'reg_values')",
                            ours);
    }
    if (status != kRegOk) {
        return status;
    }
    if (tables == 0 && version == 0) {
        layout = Layout::Empty;
    } else if (version > kFormatVersion && ours == 2) {
        layout = Layout::Later;
    } else if (version == kFormatVersion && ours == 2) {
        layout = Layout::Ours;
    } else {
        layout = Layout::Foreign;
    }
    return kRegOk;
}

// The quick check would miss an index that lost rows, after which a value reads as absent. A store
// of a few pages takes well under a millisecond.
RegStatus IntegrityCheck(sqlite3* db) {
    const FewCachedPages fewPages(db);
    Statement check(db, "PRAGMA integrity_check(1)");
    const int status = check.Step();
    if (status != SQLITE_ROW) {
        return StatusOf(status == SQLITE_DONE ? SQLITE_CORRUPT : status);
    }
    return ColumnTextIs(check, "ok") ? kRegOk : kRegBadDatabase;
}

RegStatus BeginWrite(const StoreFile& store, sqlite3* db, bool& empty) {
    if (sqlite3_db_readonly(db, "main") != 0 || CheckWrittenFile(store, db, false) != kRegOk) {
        return kRegAccessDenied;
    }
    if (InWalMode(db)) {
        if (const RegStatus status = LeaveWalMode(db); status != kRegOk) {
            return status;
        }
    }
    if (const RegStatus status = Exec(db, "BEGIN IMMEDIATE"); status != kRegOk) {
        return status;
    }
    // Before the first change: SQLite makes its journal beside the file it has open.
    if (const RegStatus status = CheckWrittenFile(store, db, false); status != kRegOk) {
        return status;
    }
    Layout layout = Layout::Foreign;
    if (const RegStatus status = ReadLayout(db, layout); status != kRegOk) {
        return status;
    }
    if (layout == Layout::Foreign || layout == Layout::Later || InWalMode(db)) {
        return kRegAccessDenied;
    }
    if (const RegStatus status = IntegrityCheck(db); status != kRegOk) {
        return status;
    }
    if (const RegStatus status = CheckWrittenFile(store, db, true); status != kRegOk) {
        return status;
    }
    empty = layout == Layout::Empty;
    return kRegOk;
}

}  // namespace orvane
