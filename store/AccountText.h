// The account text: the plain-text form of the table that is encrypted for the launcher.
// "OV", then for each entry with a login: login, U+0000, password, U+0000, U+0000.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One account as a list holds it, its texts viewed where they are kept (in a decrypted account
// text, or in the table): a list of 100,000 is read, merged and written without a copy of each.
struct AccountRecord {
    std::u16string_view Login;
    std::u16string_view Password;
};

// The account text of the current table; deleted entries leave no trace. Changes nothing.
std::u16string BuildAccountText();

// Appends the records of `text` to the table and returns true; returns false and changes
// nothing when `text` does not begin with "OV". Does not empty the table first.
bool ParseAccountText(const std::u16string& text);

// The accounts `text` holds, in order, read as ParseAccountText reads them, viewing `text`;
// nullopt when it does not begin with "OV". Changes nothing.
std::optional<std::vector<AccountRecord>> AccountsInText(std::u16string_view text);

// The account text of `accounts`, each written as the table's entries are; records without a
// login leave no trace.
std::u16string AccountTextOf(const std::vector<AccountRecord>& accounts);

}  // namespace orvane
