// The rows of reg_keys: key paths as the store spells them, looked up, created and deleted.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/RegistryApi.h"

namespace orvane {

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

}  // namespace orvane
