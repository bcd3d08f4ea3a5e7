// The order the list box shows its items in: the order the system's sorted list box would give
// them, worked out in one pass.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "app/Toolkit.h"

namespace orvane::win32 {

// The numbers of the source's entries that have a text, in the order a sorted list of `locale`
// gives them added one by one: by the comparison it uses, letter case ignored, and entries it finds
// equal in the order they came in.
std::vector<std::size_t> SortedForList(LCID locale, const ListSource& source);

}  // namespace orvane::win32
