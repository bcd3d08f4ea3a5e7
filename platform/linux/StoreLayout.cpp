// The schema of the two tables, and the layout told from sqlite_master and user_version.
#include "platform/linux/StoreLayout.h"

#include <cstdint>

#include "platform/linux/StoreRows.h"

namespace orvane {

namespace {

// PRAGMA user_version of the layout below; a file with another version is left alone.
constexpr int kFormatVersion = 1;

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

}  // namespace orvane
