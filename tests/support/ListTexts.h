// A list's source over texts the test holds, for lists shown without the account table.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Toolkit.h"

namespace orvane::test {

class ListTexts final : public ListSource {
  public:
    ListTexts(std::initializer_list<std::u16string> texts) : texts_(texts) {}
    explicit ListTexts(std::vector<std::u16string> texts) : texts_(std::move(texts)) {}

    std::size_t Size() const override { return texts_.size(); }
    std::u16string_view Text(std::size_t entry) const override { return texts_.at(entry); }

  private:
    std::vector<std::u16string> texts_;
};

}  // namespace orvane::test
