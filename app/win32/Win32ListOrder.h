// The order the list box keeps its items in: the order its own sorted insert would give them,
// worked out in one pass.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orvane::win32 {

struct ListOrder {
    // The items' numbers in the list's order; items it finds equal stay in the order they came.
    std::vector<std::size_t> order;
    // False when the system could not make a sort key for every item: the order is then only a
    // guess, and the list must place each item itself.
    bool keyed = true;
};

// The order a sorted list of `locale` gives `items` added one by one: by the comparison it uses,
// letter case ignored, and items it finds equal in the order they came in.
ListOrder SortedForList(LCID locale, const std::vector<std::u16string>& items);

}  // namespace orvane::win32
