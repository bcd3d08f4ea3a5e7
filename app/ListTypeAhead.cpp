// Type-to-select in a list.
#include "app/ListTypeAhead.h"

#include <algorithm>

#include "store/AccountTable.h"

namespace orvane {

int ListTypeAhead::Next(char16_t character, std::int64_t milliseconds, int current, int count,
                        const std::function<std::u16string(int)>& item) {
    // The typed text starts over after a pause longer than kPauseMilliseconds, or when the clock
    // reads earlier than the last key.
    if (typed_.empty() || milliseconds < last_ || milliseconds - last_ > kPauseMilliseconds) {
        typed_.clear();
    }
    last_ = milliseconds;
    typed_ += LowerCaseLogin(std::u16string(1, character));
    if (count <= 0) return -1;

    // One letter, however often typed, steps through the items that begin with it.
    const bool oneLetter = std::all_of(typed_.begin(), typed_.end(),
                                       [this](char16_t c) { return c == typed_.front(); });
    const std::u16string wanted = oneLetter ? typed_.substr(0, 1) : typed_;
    // A repeated letter starts after the current row and a longer prefix at it, so the current
    // item stays while it still matches; with 5 items and current 3, "bb" tries rows 4, 0, 1, 2,
    // 3.
    const int from = (oneLetter ? std::max(current + 1, 0) : std::max(current, 0)) % count;
    for (int step = 0; step < count; ++step) {
        const int row = (from + step) % count;
        const std::u16string text = item(row);
        if (text.size() >= wanted.size() &&
            LowerCaseLogin(text.substr(0, wanted.size())) == wanted) {
            return row;
        }
    }
    return -1;
}

}  // namespace orvane
