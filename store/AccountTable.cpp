// The process-wide account table and its operations.
#include "store/AccountTable.h"

#include <algorithm>
#include <utility>

namespace orvane {

std::vector<AccountEntry> Accounts(1);
std::int32_t AccountCount = -1;

void ResetAccountTable() {
    Accounts.assign(1, AccountEntry{});
    AccountCount = -1;
}

namespace {

// Simple (one-to-one) lower-case mapping for the scripts a login is likely to use. The same
// code serves both builds, so a table behaves alike on Windows and on Linux.
char16_t LowerCaseUnit(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c < 0x00C0) return c;
    if (c <= 0x00DE) return c == 0x00D7 ? c : static_cast<char16_t>(c + 0x20);  // Latin-1
    if (c >= 0x0100 && c <= 0x017F) {  // Latin Extended-A: pairs, with a few odd ones out
        if (c == 0x0130) return u'i';
        if (c == 0x0178) return 0x00FF;
        const bool oddPairs = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
        if (c == 0x0138 || c == 0x0149 || c == 0x017F) return c;
        if (oddPairs) return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
        return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
    }
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return static_cast<char16_t>(c + 0x20);  // Greek
    if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);  // Cyrillic
    if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
    return c;
}

}  // namespace

char16_t LowerCaseLoginUnit(char16_t unit) { return LowerCaseUnit(unit); }

std::u16string LowerCaseLogin(const std::u16string& login) {
    std::u16string lower(login);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerCaseUnit);
    return lower;
}

std::int32_t FindAccount(const std::u16string& key) {
    const std::u16string wanted = LowerCaseLogin(key);
    // The mapping keeps every unit a unit, so two logins match when they are as long and match
    // unit by unit; no lower-case copy of each entry is made on the way through the table.
    const auto matches = [&wanted](const std::u16string& login) {
        return login.size() == wanted.size() &&
               std::equal(
                   login.begin(), login.end(), wanted.begin(),
                   [](char16_t unit, char16_t lower) { return LowerCaseUnit(unit) == lower; });
    };
    for (std::int32_t i = 0; i <= AccountCount; ++i) {
        if (matches(Accounts[static_cast<std::size_t>(i)].Login)) return i;
    }
    return -1;
}

void AppendAccount(std::u16string login, std::u16string password) {
    ++AccountCount;
    Accounts.resize(static_cast<std::size_t>(AccountCount) + 1);
    Accounts[static_cast<std::size_t>(AccountCount)] =
        AccountEntry{std::move(login), std::move(password)};
}

void DeleteAccount(const std::u16string& key) {
    const std::int32_t index = FindAccount(key);
    if (index != -1) Accounts[static_cast<std::size_t>(index)].Login.clear();
}

}  // namespace orvane
