// How a row of reg_values reads as a registry value, whatever storage class each column holds:
// the table "Values of the wrong kind" in docs/linux-store.md. The table's checks keep every row
// to a BLOB of an integer type; a copy of the table made without them may hold anything.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>

#include "platform/RegistryApi.h"

namespace orvane {

// The registry's REG_NONE: the type reported for data that holds no bytes.
inline constexpr std::uint32_t kRegNone = 0;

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
std::optional<ValueForm> ReadValueForm(sqlite3_stmt* row, int typeColumn, int dataClassColumn);

// kRegBadDatabase when any row of reg_values cannot be a value at all. A key or name that is not
// text is simply never found, so only the type is looked at.
RegStatus CheckValueRows(sqlite3* db);

}  // namespace orvane
