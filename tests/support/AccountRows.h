// The account table as plain rows that a test can compare and print, and filled from such rows.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "store/AccountTable.h"

namespace orvane::testing {

struct AccountRow {
    std::u16string login, password;
    bool operator==(const AccountRow&) const = default;
};

// Entries 0 to AccountCount, deleted ones included.
inline std::vector<AccountRow> TableRows() {
    std::vector<AccountRow> rows;
    for (std::int32_t i = 0; i <= AccountCount; ++i) {
        const AccountEntry& entry = Accounts[static_cast<std::size_t>(i)];
        rows.push_back({entry.Login, entry.Password});
    }
    return rows;
}

inline void FillTable(const std::vector<AccountRow>& rows) {
    ResetAccountTable();
    for (const AccountRow& row : rows) AppendAccount(row.login, row.password);
}

inline void PrintTo(const AccountRow& row, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(row.login) << ", "
         << ::testing::PrintToString(row.password) << "}";
}

}  // namespace orvane::testing
