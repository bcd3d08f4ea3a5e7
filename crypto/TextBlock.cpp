// A text in one block of memory of its own, which can be made in place of bytes read into it.
#include "crypto/TextBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace orvane {

namespace {

char16_t* Allocate(std::size_t bytes) {
    // Never zero bytes, so that a null block always means no room.
    return static_cast<char16_t*>(
        text_block_room::Allocate(std::max<std::size_t>(bytes, sizeof(char16_t))));
}

}  // namespace

TextBlock::TextBlock(std::u16string_view text)
    : units_(Allocate(text.size() * sizeof(char16_t))),
      size_(text.size()),
      bytes_(std::max(text.size(), std::size_t{1}) * sizeof(char16_t)) {
    std::copy(text.begin(), text.end(), units_);
}

TextBlock TextBlock::ForBytes(std::size_t count) {
    TextBlock block;
    // Whole units, so that every byte of the room lies in one.
    block.bytes_ = std::max<std::size_t>(count + count % 2, sizeof(char16_t));
    block.units_ = Allocate(block.bytes_);
    return block;
}

TextBlock::TextBlock(TextBlock&& other) noexcept
    : units_(std::exchange(other.units_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

TextBlock& TextBlock::operator=(TextBlock&& other) noexcept {
    if (this != &other) {
        text_block_room::Free(units_);
        units_ = std::exchange(other.units_, nullptr);
        size_ = std::exchange(other.size_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

TextBlock::~TextBlock() { text_block_room::Free(units_); }

void TextBlock::KeepUnits(std::size_t count) {
    if (units_ == nullptr) return;
    count = std::min(count, bytes_ / sizeof(char16_t));
    const std::size_t kept = count * sizeof(char16_t);
    // What was decrypted there is not handed back to the heap.
    std::memset(Bytes() + kept, 0, bytes_ - kept);
    const std::size_t room = std::max(kept, sizeof(char16_t));
    units_ = static_cast<char16_t*>(text_block_room::Keep(units_, bytes_, room));
    bytes_ = room;
    size_ = count;
}

}  // namespace orvane
