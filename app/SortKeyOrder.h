// The order of items by their collation sort keys: byte strings that compare, byte by byte as
// unsigned values, as the items themselves compare. Both list boxes sort with it, each with the
// sort keys of its own platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One sort key per item, in item order, side by side in one buffer.
class SortKeys {
  public:
    void Reserve(std::size_t items, std::size_t bytes);
    // The buffer the next key goes onto the end of; call Close() once it is there.
    std::string& Buffer() { return bytes_; }
    // Ends the key of the next item where the buffer now ends.
    void Close();
    void Add(std::string_view key);

    std::size_t Count() const { return ends_.size(); }
    std::string_view Key(std::size_t item) const;
    // How many leading bytes all keys have in common: kept as they come, while each is in the
    // cache, rather than by reading them all again.
    std::size_t SharedPrefixLength() const { return shared_; }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
    std::size_t shared_ = 0;
};

// The items' numbers ordered by their keys; items with equal keys stay in the order they came in.
std::vector<std::size_t> OrderBySortKeys(const SortKeys& keys);

}  // namespace orvane
