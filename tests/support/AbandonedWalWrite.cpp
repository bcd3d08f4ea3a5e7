/*
 * Runs the open, WAL switch and write in a child through InChildProcess, then checks from here
 * that the child reported nothing and left a non-empty log file, named with "-wal", beside the
 * store.
 */
#include "tests/support/AbandonedWalWrite.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "tests/support/InChildProcess.h"

namespace orvane::testing {

std::string WriteInWalModeAndDie(const std::string& file, const std::string& sql) {
    const std::string report = InChildProcess([&]() -> std::string {
        // Never closed: the child ends without the checkpoint a close would make.
        sqlite3* db = nullptr;
        const bool written =
            sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        return written ? std::string() : "the other process could not write: " + sql;
    });
    if (!report.empty()) return report;
    std::error_code error;
    // A missing log sets error, so either that or a zero size means no frames were left.
    if (std::filesystem::file_size(file + "-wal", error) == 0 || error) {
        return "no log was left beside " + file;
    }
    return {};
}

}  // namespace orvane::testing
