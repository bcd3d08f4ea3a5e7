// A prepared SQLite statement that finalizes itself, and the one-line statements run without one.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "platform/RegistryApi.h"

namespace orvane {

class Statement {
  public:
    Statement(sqlite3* db, const char* sql);
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Bind(int index, const std::string& text);
    bool Bind(int index, std::int64_t number);
    bool BindBlob(int index, const std::uint8_t* data, std::uint32_t size);
    // SQLITE_ROW, SQLITE_DONE or an error; a statement that could not be prepared gives the
    // reason (a busy or unreadable file is no damaged one).
    int Step() {
        if (stmt_ == nullptr) return prepared_ != SQLITE_OK ? prepared_ : SQLITE_ERROR;
        return sqlite3_step(stmt_);
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepared_ = SQLITE_OK;
};

// Runs `sql`, which returns no rows.
RegStatus Exec(sqlite3* db, const char* sql);

// Steps a query that looks one row up: kRegOk standing on the row, kRegNotFound when there is
// none, else the failure.
RegStatus StepToRow(Statement& query);

// The number in the first column of the first row `sql` gives; a failure when it gives none.
RegStatus ReadNumber(sqlite3* db, const char* sql, std::int64_t& number);

// Whether the first column of the row a statement stands on is the text `expected`.
bool ColumnTextIs(const Statement& statement, const char* expected);

}  // namespace orvane
