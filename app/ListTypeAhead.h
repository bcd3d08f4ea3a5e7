// Type-to-select in a list: the letters typed in quick succession pick the first item that
// begins with them, as the platforms' own lists do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

class ListTypeAhead {
  public:
    // Letters further apart than this start a new search.
    static constexpr std::int64_t kPauseMilliseconds = 1000;

    // The row to select once `character` is typed at `milliseconds` (any clock that does not go
    // back), with row `current` selected (-1 for none) among `count` items that `item` reads;
    // -1 when no item begins with what was typed, and the selection stays. Letters are compared
    // without regard to case, as logins are. The same letter typed again steps to the next item
    // that begins with it, round to the first; other letters add to the search, which starts at
    // the current item.
    int Next(char16_t character, std::int64_t milliseconds, int current, int count,
             const std::function<std::u16string(int)>& item);

  private:
    std::u16string typed_;  // lower-cased
    std::int64_t last_ = 0;
};

}  // namespace orvane
