// Opening a store file with SQLite, after looking at what SQLite would get wrong about it.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/RegistryApi.h"
#include "platform/linux/KeptConnection.h"
#include "platform/linux/LockWait.h"

namespace orvane {

// Whether `db` has the regular file `file` open (device and inode), which SQLite says has not been
// moved or replaced at the name it opened since.
bool ConnectionOpens(sqlite3* db, const struct stat& file);

// Opens an existing store file for reading and writing; SQLite falls back to reading only when
// the file is write-protected, and opening for writing where possible lets a reader roll back what
// a killed writer left. A file that is not there gives kRegNotFound; one of other bytes than
// SQLite's, or anything but a regular file (a device, a FIFO), which is never opened at all,
// kRegBadDatabase. Before the opening, a write-ahead log that does not belong to the file
// is set aside (`strayJournalKeptAs` says where; empty when there was none), and a file is never
// opened with one that could not be moved. On success `db` is a connection that waits on `wait`,
// which the caller closes; on failure it is null. `origin` is set only for a connection that may
// be kept for later operations: a file in rollback-journal mode that was still the same,
// unchanged, once SQLite had opened it.
RegStatus OpenStoreFile(const std::string& file, LockWait& wait, sqlite3*& db,
                        std::string& strayJournalKeptAs, std::optional<ConnectionOrigin>& origin);

}  // namespace orvane
