// The account table's logins as a list's source: the main window's list reads them in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/Toolkit.h"
#include "store/AccountTable.h"

namespace orvane {

// Entry i is the table's entry i; deleted entries have an empty login, which no list shows.
class AccountLogins final : public ListSource {
  public:
    std::size_t Size() const override {
        const auto inUse = static_cast<std::size_t>(std::max<std::int32_t>(AccountCount + 1, 0));
        return std::min(inUse, Accounts.size());
    }
    std::u16string_view Text(std::size_t entry) const override {
        return entry < Size() ? Accounts[entry].Login : std::u16string_view();
    }
    std::uint64_t Revision() const override { return Accounts.Revision(); }
    bool ChangedSince(std::uint64_t revision, std::vector<std::size_t>& entries) const override {
        return Accounts.ChangedSince(revision, entries);
    }
};

}  // namespace orvane
