// The check both fuzz targets end with: parsing into a fresh table never yields a deleted entry.
#pragma once

#include <string>

#include "store/AccountTable.h"
#include "store/AccountText.h"

namespace orvane {

inline void ParseIntoFreshTable(const std::u16string& text) {
    ResetAccountTable();
    if (ParseAccountText(text)) {
        for (std::int32_t i = 0; i <= AccountCount; ++i) {
            if (Accounts[static_cast<std::size_t>(i)].Login.empty()) __builtin_trap();
        }
    }
    ResetAccountTable();
}

}  // namespace orvane
