// The list's rows kept in order across changes.
#include "app/ListRowOrder.h"

#include <algorithm>

namespace orvane {

namespace {

// FNV-1a over the text's code units; never 0, which marks an entry without a text.
std::uint64_t Digest(std::u16string_view text) {
    if (text.empty()) return 0;
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char16_t unit : text) {
        hash = (hash ^ static_cast<std::uint64_t>(unit)) * 1099511628211ULL;
    }
    return hash | 1;
}

}  // namespace

void ListRowOrder::Clear() {
    source_ = nullptr;
    placed_.clear();
    rows_.clear();
}

const std::vector<std::size_t>& ListRowOrder::Update(const ListSource& source,
                                                     const SortAll& sortAll,
                                                     const Compare& compare) {
    const std::size_t size = source.Size();
    std::vector<std::uint64_t> now(size);
    std::vector<std::size_t> changed;
    for (std::size_t entry = 0; entry < size; ++entry) {
        now[entry] = Digest(source.Text(entry));
        if (entry >= placed_.size() || now[entry] != placed_[entry]) changed.push_back(entry);
    }
    const bool same = &source == source_ && placed_.size() <= size;
    // Past a few changes a sort of all is cheaper than moving the rows aside for each.
    if (!same || changed.size() > 64 + size / 64) {
        rows_ = sortAll(source);
        placed_ = std::move(now);
        source_ = &source;
        return rows_;
    }
    // Entries that changed leave their rows, and come back where their text now sorts.
    std::erase_if(rows_, [&](std::size_t entry) { return now[entry] != placed_[entry]; });
    for (const std::size_t entry : changed) {
        if (now[entry] == 0) continue;
        const std::u16string_view text = source.Text(entry);
        const auto at = std::lower_bound(rows_.begin(), rows_.end(), entry,
                                         [&](std::size_t row, std::size_t added) {
                                             const int order = compare(source.Text(row), text);
                                             return order < 0 || (order == 0 && row < added);
                                         });
        rows_.insert(at, entry);
    }
    placed_ = std::move(now);
    return rows_;
}

}  // namespace orvane
