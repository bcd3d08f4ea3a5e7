// The statements on reg_values, and its bytes read through incremental blob I/O.
#include "platform/linux/ValueRows.h"

#include <climits>
#include <optional>

#include "platform/linux/SqliteStatement.h"
#include "platform/linux/StoreStatus.h"
#include "platform/linux/ValueTypeRules.h"

namespace orvane {

namespace {

// Copies the `size` bytes of the data of reg_values row `row` into `data`.
int ReadBlob(sqlite3* db, std::int64_t row, std::uint8_t* data, std::uint32_t size) {
    // The blob is opened read-only, since the flag is 0. The status returned is that of the open,
    // or of the read when the open succeeded.
    sqlite3_blob* blob = nullptr;
    int status = sqlite3_blob_open(db, "main", "reg_values", "data", row, 0, &blob);
    if (status == SQLITE_OK) {
        // The caller rejects lengths over INT32_MAX, so this size fits in an int.
        status = sqlite3_blob_read(blob, data, static_cast<int>(size), 0);
    }
    sqlite3_blob_close(blob);
    return status;
}

}  // namespace

// After the lookup, the size follows a two-call protocol. A null `data` asks only for the byte
// count, a buffer too small gets the needed count with kRegMoreData, and otherwise the bytes are
// copied.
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
    // Column 0 holds the type and column 3 holds typeof(data). A row whose type is not a 32-bit
    // number reads as a damaged store.
    const std::optional<ValueForm> form = ReadValueForm(query.get(), 0, 3);
    if (!form) {
        return kRegBadDatabase;
    }
    std::int64_t length = sqlite3_column_int64(query.get(), 1);
    const std::int64_t row = sqlite3_column_int64(query.get(), 2);
    type = form->type;
    // Numeric data reads as zero bytes, with the type that ReadValueForm chose for it.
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
        // The byte count can exceed the character count. For example, "é" is one character but two
        // bytes in UTF-8.
        length = sqlite3_column_int64(bytes.get(), 0);
    }
    // This bound keeps both the cast to 32 bits and the int passed to the blob read in range.
    if (length < 0 || length > INT32_MAX) {
        return kRegBadDatabase;
    }
    const auto stored = static_cast<std::uint32_t>(length);
    if (data == nullptr) {
        size = stored;
        return kRegOk;
    }
    // For example, with 10 bytes stored and `size` 4, `size` becomes 10 and the buffer is left
    // untouched.
    if (stored > size) {
        size = stored;
        return kRegMoreData;
    }
    // An empty value needs no blob read: `size` becomes 0 with kRegOk.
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
    // The type is bound as a 64-bit integer, so every 32-bit type is stored without a sign change.
    if (!upsert.Bind(1, key) || !upsert.Bind(2, name) || !upsert.Bind(3, std::int64_t{type}) ||
        !upsert.BindBlob(4, data, size)) {
        return kRegCannotWrite;
    }
    const int status = upsert.Step();
    if (status != SQLITE_DONE) {
        // A constraint failure reports kRegCannotWrite like a failed bind, while other codes keep
        // their own status.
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
    // The statement succeeds even when it matches nothing, so the change count alone tells whether
    // the value existed.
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
        // A successful count(*) always gives one row, so anything other than a row here is a
        // failure.
        if (status != SQLITE_ROW) {
            return StatusOf(status);
        }
        number = static_cast<std::uint32_t>(sqlite3_column_int64(query.get(), 0));
        return kRegOk;
    };
    // The subkeys are counted first, and when that query fails, `values` is left untouched.
    if (const RegStatus status = count("SELECT count(*) FROM reg_keys WHERE parent = ?1", subkeys);
        status != kRegOk) {
        return status;
    }
    return count("SELECT count(*) FROM reg_values WHERE key = ?1", values);
}

}  // namespace orvane
