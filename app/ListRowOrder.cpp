// The list's rows kept in order across changes.
#include "app/ListRowOrder.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// A 64-bit digest of the text's code units, four at a time; never 0, which marks an entry
// without a text.
std::uint64_t Digest(std::u16string_view text) {
    if (text.empty()) return 0;
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
    // Seeding with the length keeps apart texts whose last code units pack alike, such as u"a" and
    // u"\0a".
    std::uint64_t hash = text.size() * kOdd;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kOdd;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + 4 <= text.size(); at += 4) {
        std::uint64_t word;
        // memcpy reads four 16-bit units as one word without an unaligned load.
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    std::uint64_t rest = 0;
    for (; at < text.size(); ++at) rest = rest << 16 | text[at];
    mix(rest);
    // The low bit set keeps every digest odd, so it is never 0 nor kLeaving.
    return hash | 1;
}

}  // namespace

// Marks, for the time of one update, an entry that leaves its row. Digest never gives it.
constexpr std::uint64_t kLeaving = 2;

// now_, told_ and moved_ keep their storage; with source_ null the next Update sorts every entry.
void ListRowOrder::Clear() {
    source_ = nullptr;
    revision_ = 0;
    compare_ = nullptr;
    placed_.clear();
    rows_.clear();
}

bool ListRowOrder::MovedAsTold(const ListSource& source, std::size_t size, std::size_t most) {
    told_.clear();
    if (!source.ChangedSince(revision_, told_)) return false;
    // Entries added since the last placing are checked too, whether or not the source names them.
    for (std::size_t entry = placed_.size(); entry < size; ++entry) told_.push_back(entry);
    if (told_.size() > most) return false;
    std::sort(told_.begin(), told_.end());
    told_.erase(std::unique(told_.begin(), told_.end()), told_.end());
    placed_.resize(size, 0);
    for (const std::size_t entry : told_) {
        if (entry >= size) break;
        const std::uint64_t digest = Digest(source.Text(entry));
        // A named entry whose text is unchanged, or changed back, produces no move.
        if (digest != placed_[entry]) moved_.push_back({entry, digest});
    }
    return true;
}

void ListRowOrder::ReadDigests(const ListSource& source, std::size_t size) {
    now_.resize(size);
    for (std::size_t entry = 0; entry < size; ++entry) now_[entry] = Digest(source.Text(entry));
}

bool ListRowOrder::MovedAsRead(const ListSource& source, std::size_t size, std::size_t most) {
    ReadDigests(source, size);
    placed_.resize(size, 0);
    for (std::size_t entry = 0; entry < size; ++entry) {
        if (now_[entry] == placed_[entry]) continue;
        moved_.push_back({entry, now_[entry]});
        // Stops as soon as the count exceeds most; the partly filled moved_ is then unused, since
        // the caller sorts all.
        if (moved_.size() > most) return false;
    }
    return true;
}

const std::vector<std::size_t>& ListRowOrder::Update(const ListSource& source,
                                                     const SortAll& sortAll,
                                                     const Compare& compare) {
    compare_ = compare;
    const std::size_t size = source.Size();
    // A different source, or one that has lost entries, is never patched: rows_ could hold entries
    // past its end.
    const bool same = &source == source_ && placed_.size() <= size;
    // Past a few changes a sort of all is cheaper than moving the rows aside for each.
    const std::size_t most = same ? 64 + size / 64 : 0;
    moved_.clear();
    // The mark is taken before any text is read, so the next Update asks for changes from a point
    // before this one read anything.
    const std::uint64_t revision = source.Revision();
    bool sortsAll = !same;
    if (sortsAll) {
        ReadDigests(source, size);
    } else {
        sortsAll = !MovedAsTold(source, size, most) && !MovedAsRead(source, size, most);
    }
    source_ = &source;
    revision_ = revision;
    if (sortsAll) {
        rows_ = sortAll(source);
        // placed_ takes the digests just read; its old buffer goes to now_ for reuse.
        placed_.swap(now_);
        return rows_;
    }
    // Entries that changed leave their rows, and come back where their text now sorts.
    bool leaving = false;
    for (const Moved& moved : moved_) {
        // An entry with digest 0 was never in rows_, so there is nothing to take out.
        if (placed_[moved.entry] == 0) continue;
        placed_[moved.entry] = kLeaving;
        leaving = true;
    }
    if (leaving)
        std::erase_if(rows_, [&](std::size_t entry) { return placed_[entry] == kLeaving; });
    for (const Moved& moved : moved_) {
        placed_[moved.entry] = moved.digest;
        if (moved.digest == 0) continue;
        const std::u16string_view text = source.Text(moved.entry);
        // Alike texts sort by entry, and moved_ is in entry order, so ties keep entry order; rows
        // {0:"A", 2:"C"} with entry 1 now "B" become {0, 1, 2}.
        const auto at = std::lower_bound(rows_.begin(), rows_.end(), moved.entry,
                                         [&](std::size_t row, std::size_t added) {
                                             const int order = compare(source.Text(row), text);
                                             return order < 0 || (order == 0 && row < added);
                                         });
        rows_.insert(at, moved.entry);
    }
    return rows_;
}

int ListRowOrder::Find(std::u16string_view text) const {
    if (source_ == nullptr) return -1;
    const ListSource& source = *source_;
    // compare_ may call texts alike that differ, so the run of alike rows is checked for an exact
    // match.
    if (compare_) {
        auto at = std::lower_bound(rows_.begin(), rows_.end(), text,
                                   [&](std::size_t row, std::u16string_view wanted) {
                                       return compare_(source.Text(row), wanted) < 0;
                                   });
        for (; at != rows_.end() && compare_(source.Text(*at), text) == 0; ++at) {
            if (source.Text(*at) == text) return static_cast<int>(at - rows_.begin());
        }
    }
    // Reached when there is no comparison or the search found nothing; every row is checked in
    // order.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (source.Text(rows_[row]) == text) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace orvane
