// Which entry of a list's source each row shows, kept sorted from one change of the source to the
// next: a change that touches a few entries re-places only those, each by a binary search, as a
// sorted list box places an item; a larger one sorts every entry again. The entries that changed
// are the ones the source names, where it can, else those whose text no longer matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "app/Toolkit.h"

namespace orvane {

class ListRowOrder {
  public:
    // Orders two texts as the list does: below zero when `a` sorts first, zero when alike.
    using Compare = std::function<int(std::u16string_view a, std::u16string_view b)>;
    // Every entry with a text in the list's order, entries that sort alike in entry order.
    using SortAll = std::function<std::vector<std::size_t>(const ListSource&)>;

    // The rows for `source` as it is now. Entries that sort alike stay in entry order.
    const std::vector<std::size_t>& Update(const ListSource& source, const SortAll& sortAll,
                                           const Compare& compare);
    void Clear();
    const std::vector<std::size_t>& Rows() const { return rows_; }
    // The first row showing exactly `text`, -1 when none does: found by a binary search with the
    // last Update's comparison, and by looking at every row should that not find it.
    int Find(std::u16string_view text) const;

  private:
    // An entry whose text changed, and the digest of its text now.
    struct Moved {
        std::size_t entry;
        std::uint64_t digest;
    };

    // Fills moved_ from what the source tells; false when it cannot tell, or tells of more than
    // `most` entries.
    bool MovedAsTold(const ListSource& source, std::size_t size, std::size_t most);
    // Fills moved_ by reading every text, now_ with every digest; false when more than `most`
    // entries moved.
    bool MovedAsRead(const ListSource& source, std::size_t size, std::size_t most);
    // Fills now_ with every entry's digest.
    void ReadDigests(const ListSource& source, std::size_t size);

    const ListSource* source_ = nullptr;
    // The source's mark when the rows were last placed.
    std::uint64_t revision_ = 0;
    Compare compare_;
    // Per entry, a digest of the text it was placed by; 0 for an entry not shown. A digest, not
    // the text: the list keeps no copy of what it shows.
    std::vector<std::uint64_t> placed_;
    // What an update works out: kept for the next one, so that a change at many accounts
    // allocates nothing.
    std::vector<std::uint64_t> now_;
    std::vector<std::size_t> told_;
    std::vector<Moved> moved_;
    std::vector<std::size_t> rows_;
};

}  // namespace orvane
