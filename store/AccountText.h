// The account text: the plain-text form of the table that is encrypted for the launcher.
// "OV", then for each entry with a login: login, U+0000, password, U+0000, U+0000.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/AccountTable.h"

namespace orvane {

// The account text of the current table; deleted entries leave no trace. Changes nothing.
std::u16string BuildAccountText();

// Appends the records of `text` to the table and returns true; returns false and changes
// nothing when `text` does not begin with "OV". Does not empty the table first.
bool ParseAccountText(const std::u16string& text);

// The accounts `text` holds, in order, read as ParseAccountText reads them; nullopt when it does
// not begin with "OV". Changes nothing.
std::optional<std::vector<AccountEntry>> AccountsInText(const std::u16string& text);

}  // namespace orvane
