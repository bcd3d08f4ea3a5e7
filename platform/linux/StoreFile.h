// A root's database file on disk, handled with plain file calls where SQLite would get it wrong:
// made with its mode, its first bytes read before SQLite opens it, and a stray log or a damaged
// file set aside beside it, never replacing anything.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvane {

struct StoreFile {
    std::string file;  // empty: the root is unreachable
    mode_t folderMode;
    mode_t fileMode;
    bool narrowMode;  // a wider existing file is narrowed before a write (StoreLayout.h)
};

// Creates the store file with its final mode, and every missing folder on the way to it with
// `folderMode`; one that exists is left as it is. A symbolic link to a file not made yet gets the
// file where it leads.
bool MakeStoreFile(const std::string& file, mode_t folderMode, mode_t fileMode);

// What a store file's first bytes say.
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

// Where a damaged `target` goes: <target>.damaged, else <target>.damaged.2, .3, ..., the first
// name at which neither a file nor any of its companions (-journal, -wal, -shm) exists.
std::string SetAsidePath(const std::string& target);

// Renames `from` and its companions to `to` and theirs, never replacing anything. The companions
// go first and the file last, so that a failure part way is undone whole: false then, with
// everything back in its place and `error` the errno of the rename that failed.
bool MoveWithCompanions(const std::string& from, const std::string& to, int& error);

}  // namespace orvane
