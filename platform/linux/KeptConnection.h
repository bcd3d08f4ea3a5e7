// A store's connection kept from one operation to the next, and the check before it serves again.
#pragma once

#include <sys/stat.h>

#include <string>

struct sqlite3;

namespace orvane {

// The file a connection was opened on, as it was then.
struct ConnectionOrigin {
    struct stat file {};  // its device and inode, and its size and times for a change since
    std::string target;   // its real path, beside which SQLite looks for a log
};

// Whether `now` is the file `then` was, unchanged since: another file at the store's place,
// or bytes written into it, can only be trusted after the checks of a new opening.
bool SameFileUnchanged(const struct stat& then, const struct stat& now);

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
