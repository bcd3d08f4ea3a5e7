// Sorting many items by their sort keys.
#include "app/SortKeyOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>

namespace orvane {

void SortKeys::Reserve(std::size_t items, std::size_t bytes) {
    ends_.reserve(items);
    bytes_.reserve(bytes);
}

void SortKeys::Close() {
    const std::size_t start = ends_.empty() ? 0 : ends_.back();
    const std::string_view key = std::string_view(bytes_).substr(start);
    if (ends_.empty()) {
        shared_ = key.size();
    } else {
        const std::string_view first = Key(0);
        shared_ = static_cast<std::size_t>(
            std::mismatch(
                first.begin(),
                first.begin() + static_cast<std::ptrdiff_t>(std::min(shared_, key.size())),
                key.begin())
                .first -
            first.begin());
    }
    ends_.push_back(bytes_.size());
}

void SortKeys::Add(std::string_view key) {
    bytes_.append(key);
    Close();
}

std::string_view SortKeys::Key(std::size_t item) const {
    const std::size_t start = item == 0 ? 0 : ends_[item - 1];
    return std::string_view(bytes_).substr(start, ends_[item] - start);
}

namespace {

// Up to eight bytes of `key` from `at` on, as one big-endian number, zero where the key has ended.
std::uint64_t LeadingBytes(std::string_view key, std::size_t at) {
    std::uint64_t leading = 0;
    for (std::size_t b = at; b < at + 8; ++b) {
        leading = leading << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    return leading;
}

// Twelve bytes rather than sixteen: two of these arrays are the sort's largest.
struct Ranked {
    std::uint32_t leadingHigh, leadingLow;  // LeadingBytes of the item's key
    std::uint32_t item;

    std::uint64_t Leading() const { return std::uint64_t{leadingHigh} << 32 | leadingLow; }
    // The byte of Leading() at `shift` bits from the lowest.
    unsigned ByteAt(int shift) const {
        return (shift < 32 ? leadingLow >> shift : leadingHigh >> (shift - 32)) & 0xFFu;
    }
};

// Stable sort by `leading`, a byte at a time from the lowest: a pass costs one look at each item,
// where comparing would cost some twenty, and a byte all items share needs no pass.
void SortByLeadingBytes(std::vector<Ranked>& ranked) {
    std::vector<Ranked> sorted(ranked.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const Ranked& r : ranked) ++start[r.ByteAt(shift) + 1];
        if (std::find(start.begin() + 1, start.end(), ranked.size()) != start.end()) continue;
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const Ranked& r : ranked) sorted[start[r.ByteAt(shift)]++] = r;
        ranked.swap(sorted);
    }
}

// Where the items of a run that tie on the eight bytes from some offset on stand after the run is
// ordered by the next eight.
struct Tie {
    std::uint64_t next;  // the key's eight bytes after the ones tied on; 0 for a key that ended
    std::size_t ended;   // the key's length where it ended within the tied bytes, else ~0
    std::uint32_t item;

    bool operator<(const Tie& other) const {
        // A key that ended comes before every longer key: they are equal as far as it goes.
        if (ended != other.ended) return ended < other.ended;
        return next < other.next;
    }
    bool operator==(const Tie& other) const { return ended == other.ended && next == other.next; }
};

// Orders `run`, whose keys are all equal up to `at` + 8 (counting the bytes past a key's end as
// zero), as the whole keys compare, keeping equal keys in the order they came. Each step looks at
// the next eight bytes of the keys that still tie, as numbers: many similar keys tie for a few
// steps, and comparing them byte by byte from the start, at scattered places in memory, cost far
// more.
void OrderTies(const SortKeys& keys, std::size_t at, std::vector<Ranked>::iterator run,
               std::vector<Ranked>::iterator end, std::vector<Tie>& ties) {
    constexpr std::size_t kContinues = ~std::size_t{0};
    ties.clear();
    for (auto r = run; r != end; ++r) {
        const std::string_view key = keys.Key(r->item);
        const bool ended = key.size() <= at + 8;
        ties.push_back(
            {ended ? 0 : LeadingBytes(key, at + 8), ended ? key.size() : kContinues, r->item});
    }
    if (ties.size() <= 16) {
        // Most runs are a handful of items: placed one by one, with nothing allocated.
        for (std::size_t i = 1; i < ties.size(); ++i) {
            const Tie tie = ties[i];
            std::size_t j = i;
            for (; j > 0 && tie < ties[j - 1]; --j) ties[j] = ties[j - 1];
            ties[j] = tie;
        }
    } else {
        std::stable_sort(ties.begin(), ties.end());
    }
    // The runs that still tie, for the next step: found before `ties` is used again.
    std::vector<std::pair<std::size_t, std::size_t>> stillTied;
    for (std::size_t i = 0; i < ties.size();) {
        std::size_t j = i + 1;
        while (j < ties.size() && ties[j] == ties[i]) ++j;
        if (j - i > 1 && ties[i].ended == kContinues) stillTied.emplace_back(i, j);
        i = j;
    }
    for (std::size_t i = 0; i < ties.size(); ++i) {
        run[static_cast<std::ptrdiff_t>(i)].item = ties[i].item;
    }
    for (const auto& [first, last] : stillTied) {
        OrderTies(keys, at + 8, run + static_cast<std::ptrdiff_t>(first),
                  run + static_cast<std::ptrdiff_t>(last), ties);
    }
}

}  // namespace

std::vector<std::size_t> OrderBySortKeys(const SortKeys& keys) {
    // Keys of many similar items share a long beginning and then mostly differ within a few bytes.
    // So the items are first sorted by the eight bytes after the shared beginning, taken as one
    // number, and only items equal there are ordered further, by OrderTies.
    const std::size_t shared = keys.SharedPrefixLength();
    std::vector<Ranked> ranked(keys.Count());
    for (std::size_t item = 0; item < ranked.size(); ++item) {
        const std::uint64_t leading = LeadingBytes(keys.Key(item), shared);
        ranked[item] = {static_cast<std::uint32_t>(leading >> 32),
                        static_cast<std::uint32_t>(leading), static_cast<std::uint32_t>(item)};
    }
    SortByLeadingBytes(ranked);
    std::vector<Tie> ties;
    for (auto run = ranked.begin(); run != ranked.end();) {
        const auto end = std::find_if(
            run, ranked.end(), [run](const Ranked& r) { return r.Leading() != run->Leading(); });
        if (end - run > 1) OrderTies(keys, shared, run, end, ties);
        run = end;
    }
    std::vector<std::size_t> order;
    order.reserve(ranked.size());
    for (const Ranked& r : ranked) order.push_back(r.item);
    return order;
}

}  // namespace orvane
