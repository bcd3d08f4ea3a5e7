// The account table as plain rows that a test can compare and print, filled from such rows, and
// read out of ProtectedData.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"

namespace orvane::testing {

struct AccountRow {
    std::u16string login, password;
    bool operator==(const AccountRow&) const = default;
};

// Entries 0 to AccountCount, deleted ones included.
inline std::vector<AccountRow> TableRows() {
    std::vector<AccountRow> rows;
    for (std::int32_t i = 0; i <= AccountCount; ++i) {
        const AccountRecord entry = Accounts[static_cast<std::size_t>(i)];
        rows.push_back({std::u16string(entry.Login), std::u16string(entry.Password)});
    }
    return rows;
}

inline void FillTable(const std::vector<AccountRow>& rows) {
    ResetAccountTable();
    for (const AccountRow& row : rows) AppendAccount(row.login, row.password);
}

// The accounts in ProtectedData (the registry's Data, an exported orvane.usb), read the way the
// launcher reads them; nullopt when the bytes hold no account text. The table is left as it was.
inline std::optional<std::vector<AccountRow>> AccountsIn(const Bytes& protectedData) {
    const AccountTable keptEntries = Accounts;
    const std::int32_t keptCount = AccountCount;
    ResetAccountTable();
    std::optional<std::vector<AccountRow>> rows;
    if (ParseAccountText(DecryptText(protectedData, GetPassPhrase()))) rows = TableRows();
    Accounts = keptEntries;
    AccountCount = keptCount;
    return rows;
}

inline void PrintTo(const AccountRow& row, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(row.login) << ", "
         << ::testing::PrintToString(row.password) << "}";
}

}  // namespace orvane::testing
