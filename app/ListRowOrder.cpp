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
    std::uint64_t hash = text.size() * kOdd;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kOdd;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + 4 <= text.size(); at += 4) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    std::uint64_t rest = 0;
    for (; at < text.size(); ++at) rest = rest << 16 | text[at];
    mix(rest);
    return hash | 1;
}

}  // namespace

void ListRowOrder::Clear() {
    source_ = nullptr;
    compare_ = nullptr;
    placed_.clear();
    rows_.clear();
}

const std::vector<std::size_t>& ListRowOrder::Update(const ListSource& source,
                                                     const SortAll& sortAll,
                                                     const Compare& compare) {
    compare_ = compare;
    const std::size_t size = source.Size();
    const bool same = &source == source_ && placed_.size() <= size;
    // Past a few changes a sort of all is cheaper than moving the rows aside for each.
    const std::size_t most = same ? 64 + size / 64 : 0;
    now_.resize(size);
    changed_.clear();
    bool many = !same;
    for (std::size_t entry = 0; entry < size; ++entry) {
        now_[entry] = Digest(source.Text(entry));
        if (!many && (entry >= placed_.size() || now_[entry] != placed_[entry])) {
            changed_.push_back(entry);
            many = changed_.size() > most;
        }
    }
    if (many) {
        rows_ = sortAll(source);
        placed_.swap(now_);
        source_ = &source;
        return rows_;
    }
    // Entries that changed leave their rows, and come back where their text now sorts.
    std::erase_if(rows_, [&](std::size_t entry) { return now_[entry] != placed_[entry]; });
    for (const std::size_t entry : changed_) {
        if (now_[entry] == 0) continue;
        const std::u16string_view text = source.Text(entry);
        const auto at = std::lower_bound(rows_.begin(), rows_.end(), entry,
                                         [&](std::size_t row, std::size_t added) {
                                             const int order = compare(source.Text(row), text);
                                             return order < 0 || (order == 0 && row < added);
                                         });
        rows_.insert(at, entry);
    }
    placed_.swap(now_);
    return rows_;
}

int ListRowOrder::Find(std::u16string_view text) const {
    if (source_ == nullptr) return -1;
    const ListSource& source = *source_;
    if (compare_) {
        auto at = std::lower_bound(rows_.begin(), rows_.end(), text,
                                   [&](std::size_t row, std::u16string_view wanted) {
                                       return compare_(source.Text(row), wanted) < 0;
                                   });
        for (; at != rows_.end() && compare_(source.Text(*at), text) == 0; ++at) {
            if (source.Text(*at) == text) return static_cast<int>(at - rows_.begin());
        }
    }
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (source.Text(rows_[row]) == text) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace orvane
