// The list box's sort order.
#include "app/win32/Win32ListOrder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/SortKeyOrder.h"
#include "app/win32/Win32AsciiSortKeys.h"

namespace orvane::win32 {

namespace {

// A text's characters for the functions that take a length: not terminated.
const wchar_t* Chars(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}

// Room for the keys reserved per item: most logins' keys fit.
constexpr std::size_t kKeyRoomPerItem = 64;

// From this many items on, the keys of plain ASCII texts are laid together from the characters'
// keys: learning them costs about what the system takes for 3,000 keys.
constexpr std::size_t kLayKeysFrom = 4096;

// How many of the texts are keyed both ways before the laid keys are trusted with all of them.
constexpr std::size_t kLaidKeysChecked = 256;

// Appends the bytes whose order is the order in which a sorted list of `locale` keeps its items
// (letter case ignored) to `keys`; false, with nothing appended, when the system cannot make them.
bool AppendListSortKey(LCID locale, std::u16string_view text, std::string& keys) {
    const int length = static_cast<int>(text.size());
    // Most keys fit in this much room, which saves asking for the size first. Made here rather
    // than at the end of `keys`, whose room would be cleared first, at every key.
    alignas(WCHAR) char fits[256];
    int size = LCMapStringW(locale, kListSortKeyFlags, Chars(text), length,
                            reinterpret_cast<LPWSTR>(fits), static_cast<int>(sizeof fits));
    if (size > 0) {
        keys.append(fits, static_cast<std::size_t>(size));
        return true;
    }
    const int room = LCMapStringW(locale, kListSortKeyFlags, Chars(text), length, nullptr, 0);
    if (room <= 0) return false;
    const std::size_t start = keys.size();
    keys.resize(start + static_cast<std::size_t>(room));
    size = LCMapStringW(locale, kListSortKeyFlags, Chars(text), length,
                        reinterpret_cast<LPWSTR>(keys.data() + start), room);
    keys.resize(start + static_cast<std::size_t>(std::max(size, 0)));
    return size > 0;
}

// The laid keys when they agree with the system's over a sample of the texts themselves: the
// characters' keys and every pair of them were checked, but not longer runs, which a locale
// might sort as one letter.
template <typename Text>
std::optional<AsciiSortKeys> LaidKeysFor(LCID locale, std::size_t count, const Text& text) {
    if (count < kLayKeysFrom) return std::nullopt;
    std::optional<AsciiSortKeys> laid(std::in_place, locale);
    if (!laid->Usable()) return std::nullopt;
    std::string fromPieces;
    std::string fromSystem;
    for (std::size_t item = 0; item < count; item += count / kLaidKeysChecked) {
        fromPieces.clear();
        fromSystem.clear();
        if (!laid->Append(text(item), fromPieces)) continue;
        if (!AppendListSortKey(locale, text(item), fromSystem) || fromSystem != fromPieces) {
            return std::nullopt;
        }
    }
    return laid;
}

bool IsAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// The sort keys give the list's order for ASCII text, so they sort first; any other text may
// compare otherwise (the comparison takes "Æ" for "ae", its key does not), so each such item then
// moves to where the comparison puts it, which costs one comparison per item where the keys were
// right.
// Without keys (the system could not make one for every item), the comparison alone orders them.
// `ascii` tells which items are ASCII text, where there are keys.
template <typename Text>
std::vector<std::size_t> OrderLikeTheList(LCID locale, std::size_t count, const Text& text,
                                          const SortKeys* keys, const std::vector<bool>& ascii) {
    std::vector<std::size_t> order;
    const auto compare = [&](std::size_t a, std::size_t b) {
        const std::u16string_view first = text(a);
        const std::u16string_view second = text(b);
        return CompareStringW(locale, NORM_IGNORECASE, Chars(first), static_cast<int>(first.size()),
                              Chars(second), static_cast<int>(second.size()));
    };
    if (!keys) {
        order.resize(count);
        for (std::size_t i = 0; i < count; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return compare(a, b) == CSTR_LESS_THAN;
        });
        return order;
    }
    order = OrderBySortKeys(*keys);
    if (std::find(ascii.begin(), ascii.end(), false) == ascii.end()) return order;
    const auto before = [&](std::size_t a, std::size_t b) {
        if (ascii[a] && ascii[b]) {
            const int byKey = keys->Key(a).compare(keys->Key(b));
            return byKey < 0 || (byKey == 0 && a < b);
        }
        const int compared = compare(a, b);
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

std::vector<std::size_t> SortedForList(LCID locale, const ListSource& source) {
    // The entries shown: deleted ones have no text.
    std::vector<std::size_t> shown;
    shown.reserve(source.Size());
    for (std::size_t entry = 0; entry < source.Size(); ++entry) {
        if (!source.Text(entry).empty()) shown.push_back(entry);
    }
    const auto text = [&source, &shown](std::size_t item) { return source.Text(shown[item]); };
    SortKeys keys;
    keys.Reserve(shown.size(), shown.size() * kKeyRoomPerItem);
    std::vector<bool> ascii(shown.size());
    const std::optional<AsciiSortKeys> laid = LaidKeysFor(locale, shown.size(), text);
    bool keyed = true;
    for (std::size_t item = 0; item < shown.size() && keyed; ++item) {
        const std::u16string_view itemText = text(item);
        if (laid && laid->Append(itemText, keys.Buffer())) {
            ascii[item] = true;
        } else {
            keyed = AppendListSortKey(locale, itemText, keys.Buffer());
            ascii[item] = IsAscii(itemText);
        }
        keys.Close();
    }
    std::vector<std::size_t> order =
        OrderLikeTheList(locale, shown.size(), text, keyed ? &keys : nullptr, ascii);
    for (std::size_t& item : order) item = shown[item];
    return order;
}

}  // namespace orvane::win32
