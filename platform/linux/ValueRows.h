// The rows of reg_values: one value read, bytes straight into the caller's buffer, and one written.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "platform/RegistryApi.h"

namespace orvane {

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

}  // namespace orvane
