// The tables of this store (docs/linux-store.md), what a database file holds as far as this store
// is concerned, and the checks a file passes before it is trusted: undamaged, in rollback-journal
// mode, and, before each write, of this store's layout and no wider than its mode.
#pragma once

#include <sqlite3.h>

#include "platform/RegistryApi.h"
#include "platform/linux/StoreFile.h"

namespace orvane {

// Sets up an empty database file: the tables, the root key and the layout's user_version.
extern const char kSchema[];

enum class Layout {
    Empty,    // no tables at all and user_version 0: ours to set up on the first write
    Ours,     // our tables at our version
    Later,    // a later version of ours: read, never written
    Foreign,  // anything else
};

RegStatus ReadLayout(sqlite3* db, Layout& layout);

// kRegOk when SQLite's integrity check passes; kRegBadDatabase when it finds damage.
RegStatus IntegrityCheck(sqlite3* db);

// Takes the write lock of a store and makes sure that it may be written: the regular file at the
// store's place, and the very file `db` has open (checked again once the lock is held), our own
// layout (`empty` when the file holds no tables yet, for the caller to set them up), undamaged, in
// rollback-journal mode (switched back first when another program put ours in WAL) and no wider
// than its mode. Fails with kRegAccessDenied for a file that is not ours to write.
RegStatus BeginWrite(const StoreFile& store, sqlite3* db, bool& empty);

}  // namespace orvane
