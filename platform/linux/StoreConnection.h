// A store file's SQLite connection: opened after looking at what SQLite would get wrong about the
// file, waiting for other processes' locks within one shared span, and kept idle from one
// operation to the next while the file stays the same.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/RegistryApi.h"

namespace orvane {

// The wait for another process's lock on a store file, shared by all of one registry's
// connections: when the span of waiting now running opened; nothing before the first wait.
struct LockWait {
    std::optional<std::chrono::steady_clock::time_point> opened;
};

// The file a connection was opened on, as it was then.
struct ConnectionOrigin {
    struct stat file {};  // its device and inode, and its size and times for a change since
    std::string target;   // its real path, beside which SQLite looks for a log
};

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
// which outlives it and which the caller closes; on failure it is null. `origin` is set only for
// a connection that may be kept for later operations: a file in rollback-journal mode that was
// still the same, unchanged, once SQLite had opened it.
RegStatus OpenStoreFile(const std::string& file, LockWait& wait, sqlite3*& db,
                        std::string& strayJournalKeptAs, std::optional<ConnectionOrigin>& origin);

// At most one idle connection of one store file. Idle means outside any transaction, so in
// rollback-journal mode it holds no lock on the file, and other programs read and write it as if
// it were closed.
class KeptConnection {
  public:
    KeptConnection() = default;
    ~KeptConnection() { Close(); }
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    // The kept connection, for the caller to close or keep again, when `file` still leads to the
    // very file it was opened on, unchanged since, and no log lies beside that file (SQLite would
    // apply one at the next read, so only a new opening, which sets a stray one aside, may use
    // it). Otherwise null, and the kept connection is closed.
    sqlite3* Take(const std::string& file, ConnectionOrigin& origin);

    // Takes `db` over and keeps it when it is idle, no statement of it is left unfinished, no
    // log lies beside its file (it is not in WAL mode) and no other is kept; otherwise closes it.
    void Keep(sqlite3* db, ConnectionOrigin origin);

    void Close();

  private:
    sqlite3* db_ = nullptr;
    ConnectionOrigin origin_;
};

}  // namespace orvane
