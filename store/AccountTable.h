// The process-wide account table that both windows edit, and its operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// One account. An entry whose Login is empty is deleted: it keeps its place and its Password,
// and every reader skips it.
struct AccountEntry {
    std::u16string Login;
    std::u16string Password;
};

// Always holds at least one element; entries 0..AccountCount are in use. In the empty state it
// holds one blank element and AccountCount is -1.
extern std::vector<AccountEntry> Accounts;
// Highest index in use, -1 when none. Only grows while the program runs.
extern std::int32_t AccountCount;

// Back to the empty state: one blank element, AccountCount -1.
void ResetAccountTable();

// The login-matching rule: the same lower-case mapping on both sides, nothing else folded.
std::u16string LowerCaseLogin(const std::u16string& login);
// The rule for one code unit: every unit maps to one unit, so two logins match when they are as
// long and match unit by unit.
char16_t LowerCaseLoginUnit(char16_t unit);

// Index of the first entry, in table order, whose Login matches `key` without regard to case;
// -1 when none does. Deleted entries match only an empty key.
std::int32_t FindAccount(const std::u16string& key);

// Adds an entry after the last one in use (reusing element 0 from the empty state). No checks.
void AppendAccount(std::u16string login, std::u16string password);

// Blanks the Login of the entry FindAccount returns for `key`; nothing when there is none.
void DeleteAccount(const std::u16string& key);

// Calls `visit` with each live entry (one whose Login is not empty) in table order: the walk that
// every reader of the table makes. It covers the entries in use when it starts, AccountCount taken
// once, and never reads past the table's end.
template <typename Visit>
void ForEachLiveAccount(Visit visit) {
    const std::int32_t last = AccountCount;
    for (std::int32_t i = 0; i <= last && static_cast<std::size_t>(i) < Accounts.size(); ++i) {
        const AccountEntry& entry = Accounts[static_cast<std::size_t>(i)];
        if (!entry.Login.empty()) visit(entry);
    }
}

}  // namespace orvane
