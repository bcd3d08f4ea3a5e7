// The account text: the plain-text form of the table that is encrypted for the launcher.
// "OV", then for each entry with a login: login, U+0000, password, U+0000, U+0000.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/AccountTable.h"

namespace orvane {

// The account text of the current table; deleted entries leave no trace. Changes nothing.
std::u16string BuildAccountText();

// Whether `text` is an account text, which ParseAccountText takes: it begins with "OV".
bool IsAccountText(std::u16string_view text);

// Appends the records of `text` to the table and returns true; returns false and changes
// nothing when `text` does not begin with "OV". Does not empty the table first.
bool ParseAccountText(const std::u16string& text);
// The same, the table viewing `text` for its records instead of copying them, where it holds no
// other loaded text (it copies them otherwise).
bool ParseAccountText(const std::shared_ptr<const TextBlock>& text);

// The accounts `text` holds, in order, read as ParseAccountText reads them, viewing `text`;
// nullopt when it does not begin with "OV". Changes nothing.
std::optional<std::vector<AccountRecord>> AccountsInText(std::u16string_view text);

// The account text of `accounts`, each written as the table's entries are; records without a
// login leave no trace.
std::u16string AccountTextOf(const std::vector<AccountRecord>& accounts);

// Why an account's record would not read back as the table holds it: the format has no escape,
// so an empty password ends in three U+0000 (and hides the record after it), and a U+0000 inside
// a login or password splits it.
enum class RecordFault {
    EmptyPassword,
    ZeroCharacter,
    Other,  // read back otherwise than written, for no reason above
};

struct UnreadableRecord {
    std::u16string login;  // as the table holds it
    RecordFault fault;
};

// Reads `text`, made by BuildAccountText from the current table, back as a load would and
// compares it with the table's live accounts: logins, passwords and order. nullopt when they
// are the same; otherwise the first account that does not read back, and why. Changes nothing.
std::optional<UnreadableRecord> FirstRecordNotReadBack(const std::u16string& text);

// The same for `text` made by AccountTextOf from `accounts`.
std::optional<UnreadableRecord> FirstRecordNotReadBack(std::u16string_view text,
                                                       const std::vector<AccountRecord>& accounts);

}  // namespace orvane
