// The list box's sort order.
#include "app/win32/Win32ListOrder.h"

#include <algorithm>
#include <utility>

#include "app/SortKeyOrder.h"
#include "platform/windows/WideText.h"

namespace orvane::win32 {

namespace {

// Appends the bytes whose order is the order in which a sorted list of `locale` keeps its items
// (letter case ignored) to `keys`; false, with nothing appended, when the system cannot make them.
bool AppendListSortKey(LCID locale, const std::u16string& text, std::string& keys) {
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int length = static_cast<int>(text.size());
    const std::size_t start = keys.size();
    // Most keys fit in this much room, which saves asking for the size first.
    int room = 256;
    keys.resize(start + static_cast<std::size_t>(room));
    int size = LCMapStringW(locale, kFlags, Wide(text), length,
                            reinterpret_cast<LPWSTR>(keys.data() + start), room);
    if (size <= 0) {
        room = LCMapStringW(locale, kFlags, Wide(text), length, nullptr, 0);
        if (room > 0) {
            keys.resize(start + static_cast<std::size_t>(room));
            size = LCMapStringW(locale, kFlags, Wide(text), length,
                                reinterpret_cast<LPWSTR>(keys.data() + start), room);
        }
    }
    keys.resize(start + static_cast<std::size_t>(std::max(size, 0)));
    return size > 0;
}

bool IsAscii(const std::u16string& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// The sort keys give the list's order for ASCII text, so they sort first; any other text may
// compare otherwise (the comparison takes "Æ" for "ae", its key does not), so each such item then
// moves to where the comparison puts it, which costs one comparison per item where the keys were
// right.
std::vector<std::size_t> OrderLikeTheList(LCID locale, const std::vector<std::u16string>& items,
                                          const SortKeys& keys) {
    std::vector<std::size_t> order = OrderBySortKeys(keys);
    std::vector<bool> ascii(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) ascii[i] = IsAscii(items[i]);
    if (std::find(ascii.begin(), ascii.end(), false) == ascii.end()) return order;
    const auto before = [&](std::size_t a, std::size_t b) {
        if (ascii[a] && ascii[b]) {
            const int byKey = keys.Key(a).compare(keys.Key(b));
            return byKey < 0 || (byKey == 0 && a < b);
        }
        const int compared = CompareStringW(locale, NORM_IGNORECASE, Wide(items[a]),
                                            static_cast<int>(items[a].size()), Wide(items[b]),
                                            static_cast<int>(items[b].size()));
        return compared == CSTR_LESS_THAN || (compared == CSTR_EQUAL && a < b);
    };
    for (std::size_t i = 1; i < order.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) {
            std::swap(order[j], order[j - 1]);
        }
    }
    return order;
}

}  // namespace

ListOrder SortedForList(LCID locale, const std::vector<std::u16string>& items) {
    SortKeys keys;
    keys.Reserve(items.size(), items.size() * 64);
    bool keyed = true;
    for (const std::u16string& item : items) {
        keyed = keyed && AppendListSortKey(locale, item, keys.Buffer());
        keys.Close();
    }
    return {OrderLikeTheList(locale, items, keys), keyed};
}

}  // namespace orvane::win32
