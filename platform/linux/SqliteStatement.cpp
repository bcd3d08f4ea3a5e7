// Prepared statements and the statements run whole.
#include "platform/linux/SqliteStatement.h"

#include <cstring>

#include "platform/linux/StoreStatus.h"

namespace orvane {

// A failed prepare keeps SQLite's code in prepared_ for Step to return, and leaves stmt_ null, so
// every Bind on such a statement returns false.
Statement::Statement(sqlite3* db, const char* sql) {
    prepared_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (prepared_ != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` may be gone before Step; the explicit
// length keeps any embedded NUL.
bool Statement::Bind(int index, const std::string& text) {
    return stmt_ != nullptr &&
           sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::Bind(int index, std::int64_t number) {
    return stmt_ != nullptr && sqlite3_bind_int64(stmt_, index, number) == SQLITE_OK;
}

bool Statement::BindBlob(int index, const std::uint8_t* data, std::uint32_t size) {
    if (stmt_ == nullptr) {
        return false;
    }
    // A null pointer would bind NULL, not an empty blob.
    const int status = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
    return status == SQLITE_OK;
}

RegStatus Exec(sqlite3* db, const char* sql) {
    return StatusOf(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

RegStatus StepToRow(Statement& query) {
    const int status = query.Step();
    if (status == SQLITE_ROW) return kRegOk;
    return status == SQLITE_DONE ? kRegNotFound : StatusOf(status);
}

RegStatus ReadNumber(sqlite3* db, const char* sql, std::int64_t& number) {
    Statement query(db, sql);
    const int status = query.Step();
    if (status != SQLITE_ROW) {
        // A query that yields no row is turned into SQLITE_ERROR, so callers see a failure rather
        // than kRegNotFound, and `number` stays untouched.
        return StatusOf(status == SQLITE_DONE ? SQLITE_ERROR : status);
    }
    number = sqlite3_column_int64(query.get(), 0);
    return kRegOk;
}

bool ColumnTextIs(const Statement& statement, const char* expected) {
    // A NULL column gives a null pointer here, which never matches `expected`.
    const auto* text = sqlite3_column_text(statement.get(), 0);
    return text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), expected) == 0;
}

}  // namespace orvane
