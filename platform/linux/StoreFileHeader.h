// What a store file's first bytes say, read before SQLite opens the file.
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

}  // namespace orvane
