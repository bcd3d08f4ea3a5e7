// What a store file's first bytes say, and the write-ahead log that SQLite would wrongly apply.
#pragma once

#include <string>

namespace orvane {

enum class StoreFileHeader {
    Empty,            // no bytes at all: a database with nothing in it
    NotDatabase,      // other bytes (SQLite takes a short run of them for an empty database)
    RollbackJournal,  // a database in rollback-journal mode, as this store keeps its files
    WriteAheadLog,    // a database that another program switched to WAL mode
    Other,            // a database header too short to say, or of a mode SQLite will judge itself
    Unreadable,       // the file could not be opened or read; errno says why
};

// Follows symbolic links.
StoreFileHeader ReadStoreFileHeader(const std::string& file);

// `target` is the file a store's path leads to, its header in rollback-journal mode. SQLite applies
// a non-empty <target>-wal found beside such a file at its next open, although no WAL belongs to
// it (one copied in from another copy of the file, say), so it is renamed first, never replacing
// anything: to <target>-wal.stray, else the first free one of .stray.2, .stray.3, ..., its -shm
// going to the same name with -shm in place of -wal. `keptAs` is where it went, or empty when
// there was none. False, with nothing renamed, when the log could not be moved.
bool SetAsideStrayJournal(const std::string& target, std::string& keptAs);

}  // namespace orvane
