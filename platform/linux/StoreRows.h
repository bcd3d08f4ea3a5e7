// The store's rows and the statements on them: SQLite's result codes as the registry's statuses, a
// prepared statement that finalizes itself, and the key and value rows of reg_keys and reg_values
// (layout in docs/linux-store.md), each operation inside the caller's transaction.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/RegistryApi.h"

namespace orvane {

// The status for one of SQLite's result codes, so that both backends fail alike; any the registry
// has no word for reads as a damaged file.
RegStatus StatusOf(int sqliteStatus);

// A prepared statement that finalizes itself.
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

// The number in the first column of the first row `sql` gives; a failure when it gives none.
RegStatus ReadNumber(sqlite3* db, const char* sql, std::int64_t& number);

// While it lives, the connection's page cache holds only a few pages, for a read that passes
// through many pages once (the integrity check, a value of megabytes): at the usual size the last
// 2 MB of them would stay cached, beside the bytes read, for the rest of the session. Nothing
// changes inside a write transaction, whose changed pages the cache must keep without spilling
// them into the file early.
class FewCachedPages {
  public:
    explicit FewCachedPages(sqlite3* db);
    ~FewCachedPages();
    FewCachedPages(const FewCachedPages&) = delete;
    FewCachedPages& operator=(const FewCachedPages&) = delete;

  private:
    sqlite3* db_ = nullptr;  // null when nothing was changed
    std::int64_t usualSize_ = 0;
};

// Whether the first column of the row a statement stands on is the text `expected`.
bool ColumnTextIs(const Statement& statement, const char* expected);

// Splits a key path into its names; the empty path is the root. An empty name (a leading,
// trailing or doubled backslash) makes the path invalid.
std::optional<std::vector<std::string>> SplitPath(const std::u16string& path);

// The names of a split key path joined again: the path as the store spells its keys.
std::string JoinedPath(const std::vector<std::string>& names);

// The stored spelling of a key path in `stored`; kRegNotFound when the key does not exist.
RegStatus FindKey(sqlite3* db, const std::string& path, std::string& stored);

// Creates each missing key on the path; existing ones keep their first spelling. `stored` is the
// path as the store spells it.
RegStatus CreateMissingKeys(sqlite3* db, const std::vector<std::string>& names,
                            std::string& stored);

// Deletes a key that holds no further keys, with its values, inside the caller's transaction.
RegStatus DeleteKeyRows(sqlite3* db, const std::vector<std::string>& names);

// RegistryApi::QueryValue for the value `name` of the key stored as `key`, inside the caller's
// transaction.
RegStatus ReadValueRow(sqlite3* db, const std::string& key, const std::string& name,
                       std::uint32_t& type, std::uint8_t* data, std::uint32_t& size);

// RegistryApi::SetValue for the value `name` of the key stored as `key`, inside the caller's write
// transaction. An existing value keeps the spelling of its name, as in the Windows registry.
RegStatus WriteValueRow(sqlite3* db, const std::string& key, const std::string& name,
                        std::uint32_t type, const std::uint8_t* data, std::uint32_t size);

// RegistryApi::DeleteValue inside the caller's write transaction: kRegNotFound when there is no
// such value.
RegStatus DeleteValueRow(sqlite3* db, const std::string& key, const std::string& name);

// RegistryApi::QueryKeyCounts: the keys whose parent is `key`, and the values of `key`.
RegStatus CountKeyRows(sqlite3* db, const std::string& key, std::uint32_t& subkeys,
                       std::uint32_t& values);

// kRegBadDatabase when any row of reg_values cannot be a value at all (its type is no number from
// 0 to 4294967295), whatever else the table holds: the table "Values of the wrong kind" in
// docs/linux-store.md. A key or name that is not text is simply never found, so only the type is
// looked at.
RegStatus CheckValueRows(sqlite3* db);

}  // namespace orvane
