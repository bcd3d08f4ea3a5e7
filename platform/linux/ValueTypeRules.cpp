// The type rules of reg_values rows, for one row read and for the whole table at once.
#include "platform/linux/ValueTypeRules.h"

#include <cstring>

#include "platform/linux/SqliteStatement.h"
#include "platform/linux/StoreStatus.h"

namespace orvane {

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
