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
    void* room = std::malloc(std::max<std::size_t>(bytes, sizeof(char16_t)));
    if (room == nullptr) throw std::bad_alloc();
    return static_cast<char16_t*>(room);
}

}  // namespace

TextBlock::TextBlock(std::u16string_view text)
    : units_(Allocate(text.size() * sizeof(char16_t))),
      size_(text.size()),
      bytes_(text.size() * sizeof(char16_t)) {
    std::copy(text.begin(), text.end(), units_);
}

TextBlock TextBlock::ForBytes(std::size_t count) {
    TextBlock block;
    // Whole units, so that every byte of the room lies in one.
    block.bytes_ = count + count % 2;
    block.units_ = Allocate(block.bytes_);
    return block;
}

TextBlock::TextBlock(TextBlock&& other) noexcept
    : units_(std::exchange(other.units_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

TextBlock& TextBlock::operator=(TextBlock&& other) noexcept {
    if (this != &other) {
        std::free(units_);
        units_ = std::exchange(other.units_, nullptr);
        size_ = std::exchange(other.size_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

TextBlock::~TextBlock() { std::free(units_); }

void TextBlock::KeepUnits(std::size_t count) {
    if (units_ == nullptr) return;
    count = std::min(count, bytes_ / sizeof(char16_t));
    const std::size_t kept = count * sizeof(char16_t);
    // What was decrypted there is not handed back to the heap.
    std::memset(Bytes() + kept, 0, bytes_ - kept);
    // Shrinking leaves the block where it is; should it fail, the room stays as it was.
    if (void* smaller = std::realloc(units_, std::max(kept, sizeof(char16_t)))) {
        units_ = static_cast<char16_t*>(smaller);
        bytes_ = kept;
    }
    size_ = count;
}

}  // namespace orvane
