// A text in one block of memory of its own, which can be made in place of bytes read into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

// Over many accounts the account text runs to megabytes and its stored bytes to twice that: the
// bytes are read into a block, decrypted there and the text made in their place, so the two are
// never held side by side. Moves only; the empty block holds nothing.
// The memory of the blocks, from the platform's backend (crypto/<platform>/TextBlockRoom.cpp):
// the heap's realloc gives room back in place on Linux, while Windows' heaps keep every page of a
// block shrunk in place in memory.
namespace text_block_room {
// Room for `bytes` bytes (at least 1); never null: throws std::bad_alloc when there is none.
void* Allocate(std::size_t bytes);
// The room at `room`, `bytes` long, cut to its first `kept` bytes (at least 1), the rest given back
// to the system where it can be. Returns where those bytes now are; never fails.
void* Keep(void* room, std::size_t bytes, std::size_t kept);
// Frees room from Allocate or Keep; `room` may be null.
void Free(void* room);
}  // namespace text_block_room

class TextBlock {
  public:
    TextBlock() = default;
    // A block holding a copy of `text`.
    explicit TextBlock(std::u16string_view text);
    // A block with room for `count` bytes, to be written into and then made a text in place with
    // KeepUnits. Throws std::bad_alloc when there is no room.
    static TextBlock ForBytes(std::size_t count);

    TextBlock(TextBlock&& other) noexcept;
    TextBlock& operator=(TextBlock&& other) noexcept;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock();

    // The room ForBytes made (or the text's bytes), as bytes.
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(units_); }
    std::size_t ByteCount() const { return bytes_; }
    // The text becomes the first `count` units written into the block (at most ByteCount() / 2);
    // the room after them is cleared and given back.
    void KeepUnits(std::size_t count);

    std::u16string_view View() const { return {units_, size_}; }
    const char16_t* data() const { return units_; }
    std::size_t size() const { return size_; }

  private:
    char16_t* units_ = nullptr;  // from TextBlockRoom, which can give room back in place
    std::size_t size_ = 0;       // units of text
    std::size_t bytes_ = 0;      // bytes of room
};

}  // namespace orvane
