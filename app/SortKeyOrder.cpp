// Sorting many items by their sort keys.
#include "app/SortKeyOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

namespace orvane {

void SortKeys::Reserve(std::size_t items, std::size_t bytes) {
    ends_.reserve(items);
    bytes_.reserve(bytes);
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

// How many leading bytes all keys have in common.
std::size_t SharedPrefixLength(const SortKeys& keys) {
    if (keys.Count() == 0) return 0;
    const std::string_view first = keys.Key(0);
    std::size_t shared = first.size();
    for (std::size_t item = 1; item < keys.Count() && shared > 0; ++item) {
        const std::string_view key = keys.Key(item);
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(),
                          first.begin() + static_cast<std::ptrdiff_t>(std::min(shared, key.size())),
                          key.begin())
                .first -
            first.begin());
    }
    return shared;
}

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

}  // namespace

std::vector<std::size_t> OrderBySortKeys(const SortKeys& keys) {
    // Keys of many similar items share a long beginning and then mostly differ within a few bytes.
    // So the items are first sorted by the eight bytes after the shared beginning, taken as one
    // number, and only items equal there are compared byte by byte.
    const std::size_t shared = SharedPrefixLength(keys);
    std::vector<Ranked> ranked(keys.Count());
    for (std::size_t item = 0; item < ranked.size(); ++item) {
        const std::uint64_t leading = LeadingBytes(keys.Key(item), shared);
        ranked[item] = {static_cast<std::uint32_t>(leading >> 32),
                        static_cast<std::uint32_t>(leading), static_cast<std::uint32_t>(item)};
    }
    SortByLeadingBytes(ranked);
    for (auto run = ranked.begin(); run != ranked.end();) {
        const auto end = std::find_if(
            run, ranked.end(), [run](const Ranked& r) { return r.Leading() != run->Leading(); });
        if (end - run > 1) {
            // char_traits<char> compares bytes as unsigned values, as the keys are meant to.
            std::stable_sort(run, end, [&keys, shared](const Ranked& a, const Ranked& b) {
                return keys.Key(a.item).substr(shared) < keys.Key(b.item).substr(shared);
            });
        }
        run = end;
    }
    std::vector<std::size_t> order;
    order.reserve(ranked.size());
    for (const Ranked& r : ranked) order.push_back(r.item);
    return order;
}

}  // namespace orvane
