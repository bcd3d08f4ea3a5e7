// The statuses, prepared statements and statements run whole; key paths split and joined and the
// statements on reg_keys; the statements on reg_values, their bytes read through incremental blob
// I/O, and the type rules of its rows, for one row read and for the whole table at once.
#include "platform/linux/StoreRows.h"

#include <climits>
#include <cstring>
#include <utility>

#include "platform/Utf8.h"

namespace orvane {

namespace {

// Steps a query that looks one row up: kRegOk standing on the row, kRegNotFound when there is
// none, else the failure.
RegStatus StepToRow(Statement& query) {
    const int status = query.Step();
    if (status == SQLITE_ROW) return kRegOk;
    return status == SQLITE_DONE ? kRegNotFound : StatusOf(status);
}

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + '\\' + name;
}

RegStatus HasSubkeys(sqlite3* db, const std::string& path, bool& hasSubkeys) {
    Statement find(db, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
    if (!find.Bind(1, path)) {
        return StatusOf(sqlite3_errcode(db));
    }
    const int status = find.Step();
    hasSubkeys = status == SQLITE_ROW;
    return status == SQLITE_ROW || status == SQLITE_DONE ? kRegOk : StatusOf(status);
}

// Values up to this size leave their pages cached: a few pages, which the next reads may use.
constexpr std::uint32_t kValueKeptCachedUpTo = 64 * 1024;

// Copies the `size` bytes of the data of reg_values row `row` into `data`.
int ReadBlob(sqlite3* db, std::int64_t row, std::uint8_t* data, std::uint32_t size) {
    std::optional<FewCachedPages> fewPages;
    if (size > kValueKeptCachedUpTo) fewPages.emplace(db);
    sqlite3_blob* blob = nullptr;
    int status = sqlite3_blob_open(db, "main", "reg_values", "data", row, 0, &blob);
    if (status == SQLITE_OK) {
        status = sqlite3_blob_read(blob, data, static_cast<int>(size), 0);
    }
    sqlite3_blob_close(blob);
    return status;
}

// How a row of reg_values reads as a registry value, whatever storage class each column holds:
// the table "Values of the wrong kind" in docs/linux-store.md. The table's checks keep every row
// to a BLOB of an integer type; a copy of the table made without them may hold anything.
enum class StoredData {
    Bytes,   // a BLOB, or NULL (no bytes): length(data) counts its bytes
    Text,    // TEXT: its bytes in the file's encoding, which length(data) does not count
    Number,  // INTEGER or REAL: no bytes at all
};

struct ValueForm {
    std::uint32_t type;  // the type the value reads with
    StoredData data;
};

// The form of the value in the row `row` stands on, from its type column and typeof(data);
// nothing when the row cannot be a value at all: its type is no number from 0 to 4294967295.
std::optional<ValueForm> ReadValueForm(sqlite3_stmt* row, int typeColumn, int dataClassColumn) {
    const bool integer = sqlite3_column_type(row, typeColumn) == SQLITE_INTEGER;
    const std::int64_t storedType = sqlite3_column_int64(row, typeColumn);
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(row, dataClassColumn));
    // A type that is no number of 32 bits cannot be reported: the row is no value at all. The
    // start finds such rows in the user's store before it reads (CheckValueRows).
    if (!integer || storedType < 0 || storedType > UINT32_MAX || kind == nullptr) {
        return std::nullopt;
    }
    if (std::strcmp(kind, "integer") == 0 || std::strcmp(kind, "real") == 0) {
        // Data that is a number holds no bytes: a value of no type the program reads, which reads
        // as the default and is left as it is until it is written over.
        return ValueForm{kRegNone, StoredData::Number};
    }
    const auto type = static_cast<std::uint32_t>(storedType);
    return ValueForm{type, std::strcmp(kind, "text") == 0 ? StoredData::Text : StoredData::Bytes};
}

}  // namespace

RegStatus StatusOf(int sqliteStatus) {
    switch (sqliteStatus & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return kRegOk;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kRegBusy;
        case SQLITE_IOERR:
            return kRegIoFailed;
        case SQLITE_FULL:
            return kRegDiskFull;
        case SQLITE_NOMEM:
            return kRegNotEnoughMemory;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return kRegAccessDenied;
        default:  // damaged, not a database, or a layout other than ours
            return kRegBadDatabase;
    }
}

Statement::Statement(sqlite3* db, const char* sql) {
    prepared_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (prepared_ != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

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

RegStatus ReadNumber(sqlite3* db, const char* sql, std::int64_t& number) {
    Statement query(db, sql);
    const int status = query.Step();
    if (status != SQLITE_ROW) {
        return StatusOf(status == SQLITE_DONE ? SQLITE_ERROR : status);
    }
    number = sqlite3_column_int64(query.get(), 0);
    return kRegOk;
}

FewCachedPages::FewCachedPages(sqlite3* db) {
    std::int64_t usual = 0;
    if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE ||
        ReadNumber(db, "PRAGMA cache_size", usual) != kRegOk ||
        Exec(db, "PRAGMA cache_size = 16") != kRegOk) {
        return;
    }
    db_ = db;
    usualSize_ = usual;
}

FewCachedPages::~FewCachedPages() {
    if (db_ == nullptr) return;
    Exec(db_, ("PRAGMA cache_size = " + std::to_string(usualSize_)).c_str());
}

bool ColumnTextIs(const Statement& statement, const char* expected) {
    const auto* text = sqlite3_column_text(statement.get(), 0);
    return text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), expected) == 0;
}

std::optional<std::vector<std::string>> SplitPath(const std::u16string& path) {
    std::optional<std::string> text = ToUtf8(path, Utf8Mode::Text);
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    if (text->empty()) {
        return names;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text->find('\\', start);
        std::string name = text->substr(start, end - start);
        if (name.empty()) {
            return std::nullopt;
        }
        names.push_back(std::move(name));
        if (end == std::string::npos) {
            return names;
        }
        start = end + 1;
    }
}

std::string JoinedPath(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) path = ChildPath(path, name);
    return path;
}

RegStatus FindKey(sqlite3* db, const std::string& path, std::string& stored) {
    Statement find(db, "SELECT path FROM reg_keys WHERE path = ?1");
    if (!find.Bind(1, path)) {
        return StatusOf(sqlite3_errcode(db));
    }
    if (const RegStatus found = StepToRow(find); found != kRegOk) {
        return found;
    }
    const auto* text = sqlite3_column_text(find.get(), 0);
    const int length = sqlite3_column_bytes(find.get(), 0);
    stored = text == nullptr ? std::string()
                             : std::string(reinterpret_cast<const char*>(text),
                                           static_cast<std::size_t>(length));
    return kRegOk;
}

RegStatus CreateMissingKeys(sqlite3* db, const std::vector<std::string>& names,
                            std::string& stored) {
    stored.clear();
    for (const std::string& name : names) {
        const std::string wanted = ChildPath(stored, name);
        std::string existing;
        const RegStatus found = FindKey(db, wanted, existing);
        if (found == kRegOk) {
            stored = std::move(existing);
            continue;
        }
        if (found != kRegNotFound) {
            return found;
        }
        Statement insert(db, "INSERT INTO reg_keys (path, parent) VALUES (?1, ?2)");
        if (!insert.Bind(1, wanted) || !insert.Bind(2, stored) || insert.Step() != SQLITE_DONE) {
            return kRegCannotWrite;
        }
        stored = wanted;
    }
    return kRegOk;
}

RegStatus DeleteKeyRows(sqlite3* db, const std::vector<std::string>& names) {
    std::string stored;
    if (const RegStatus found = FindKey(db, JoinedPath(names), stored); found != kRegOk) {
        return found;
    }
    bool hasSubkeys = true;
    if (const RegStatus status = HasSubkeys(db, stored, hasSubkeys); status != kRegOk) {
        return status;
    }
    if (hasSubkeys) {
        return kRegAccessDenied;
    }
    Statement values(db, "DELETE FROM reg_values WHERE key = ?1");
    Statement keys(db, "DELETE FROM reg_keys WHERE path = ?1");
    if (!values.Bind(1, stored) || values.Step() != SQLITE_DONE || !keys.Bind(1, stored) ||
        keys.Step() != SQLITE_DONE) {
        return kRegCannotWrite;
    }
    return kRegOk;
}

RegStatus ReadValueRow(sqlite3* db, const std::string& key, const std::string& name,
                       std::uint32_t& type, std::uint8_t* data, std::uint32_t& size) {
    // The bytes themselves are read last, through incremental blob I/O, straight from the
    // store's pages into the caller's buffer: length(data) is answered without reading them, and
    // a value can run to megabytes. Both happen in the one read transaction the query holds.
    Statement query(db,
                    "SELECT type, length(data), rowid, typeof(data) FROM reg_values "
                    "WHERE key = ?1 AND name = ?2");
    if (!query.Bind(1, key) || !query.Bind(2, name)) {
        return StatusOf(sqlite3_errcode(db));
    }
    if (const RegStatus found = StepToRow(query); found != kRegOk) {
        return found;
    }
    const std::optional<ValueForm> form = ReadValueForm(query.get(), 0, 3);
    if (!form) {
        return kRegBadDatabase;
    }
    std::int64_t length = sqlite3_column_int64(query.get(), 1);
    const std::int64_t row = sqlite3_column_int64(query.get(), 2);
    type = form->type;
    if (form->data == StoredData::Number) {
        length = 0;
    } else if (form->data == StoredData::Text) {
        // Text is read as its bytes; length() counted its characters.
        Statement bytes(db, "SELECT length(CAST(data AS BLOB)) FROM reg_values WHERE rowid = ?1");
        if (!bytes.Bind(1, row)) {
            return StatusOf(sqlite3_errcode(db));
        }
        if (const int counted = bytes.Step(); counted != SQLITE_ROW) {
            return StatusOf(counted == SQLITE_DONE ? SQLITE_ERROR : counted);
        }
        length = sqlite3_column_int64(bytes.get(), 0);
    }
    if (length < 0 || length > INT32_MAX) {
        return kRegBadDatabase;
    }
    const auto stored = static_cast<std::uint32_t>(length);
    if (data == nullptr) {
        size = stored;
        return kRegOk;
    }
    if (stored > size) {
        size = stored;
        return kRegMoreData;
    }
    if (stored > 0) {
        if (const int read = ReadBlob(db, row, data, stored); read != SQLITE_OK) {
            return StatusOf(read);
        }
    }
    size = stored;
    return kRegOk;
}

RegStatus WriteValueRow(sqlite3* db, const std::string& key, const std::string& name,
                        std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
    Statement upsert(db,
                     "INSERT INTO reg_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
    if (!upsert.Bind(1, key) || !upsert.Bind(2, name) || !upsert.Bind(3, std::int64_t{type}) ||
        !upsert.BindBlob(4, data, size)) {
        return kRegCannotWrite;
    }
    const int status = upsert.Step();
    if (status != SQLITE_DONE) {
        return (status & 0xFF) == SQLITE_CONSTRAINT ? kRegCannotWrite : StatusOf(status);
    }
    return kRegOk;
}

RegStatus DeleteValueRow(sqlite3* db, const std::string& key, const std::string& name) {
    Statement remove(db, "DELETE FROM reg_values WHERE key = ?1 AND name = ?2");
    if (!remove.Bind(1, key) || !remove.Bind(2, name)) {
        return StatusOf(sqlite3_errcode(db));
    }
    const int status = remove.Step();
    if (status != SQLITE_DONE) {
        return StatusOf(status);
    }
    return sqlite3_changes(db) > 0 ? kRegOk : kRegNotFound;
}

RegStatus CountKeyRows(sqlite3* db, const std::string& key, std::uint32_t& subkeys,
                       std::uint32_t& values) {
    const auto count = [db, &key](const char* sql, std::uint32_t& number) {
        Statement query(db, sql);
        if (!query.Bind(1, key)) {
            return StatusOf(sqlite3_errcode(db));
        }
        const int status = query.Step();
        if (status != SQLITE_ROW) {
            return StatusOf(status);
        }
        number = static_cast<std::uint32_t>(sqlite3_column_int64(query.get(), 0));
        return kRegOk;
    };
    if (const RegStatus status = count("SELECT count(*) FROM reg_keys WHERE parent = ?1", subkeys);
        status != kRegOk) {
        return status;
    }
    return count("SELECT count(*) FROM reg_values WHERE key = ?1", values);
}

// The same rule as ReadValueForm's for the type, in SQL: NULL, text, a real number or bytes can be
// no type.
RegStatus CheckValueRows(sqlite3* db) {
    Statement find(db,
                   "SELECT 1 FROM reg_values WHERE typeof(type) != 'integer' OR type < 0 OR "
                   "type > 4294967295 LIMIT 1");
    const int status = find.Step();
    if (status == SQLITE_ROW) {
        return kRegBadDatabase;
    }
    return status == SQLITE_DONE ? kRegOk : StatusOf(status);
}

}  // namespace orvane
