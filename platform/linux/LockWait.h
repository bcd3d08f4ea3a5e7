// The wait for another process's lock on a store file, shared by all of one registry's
// connections.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <optional>

namespace orvane {

struct LockWait {
    // When the span of waiting now running opened; nothing before the first wait.
    std::optional<std::chrono::steady_clock::time_point> opened;
};

// Makes `db` wait on `wait`'s span whenever it meets a lock. `wait` outlives the connection.
void WaitForLocks(sqlite3* db, LockWait& wait);

}  // namespace orvane
