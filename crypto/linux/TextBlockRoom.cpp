// The memory of text blocks on Linux: the C heap, whose realloc gives back what it cuts off.
#include <cstdlib>
#include <new>

#include "crypto/TextBlock.h"

namespace orvane::text_block_room {

void* Allocate(std::size_t bytes) {
    void* room = std::malloc(bytes);
    if (room == nullptr) throw std::bad_alloc();
    return room;
}

void* Keep(void* room, std::size_t bytes, std::size_t kept) {
    static_cast<void>(bytes);
    // Shrinking leaves a block where it is, whether glibc mapped it or took it from its heap.
    void* smaller = std::realloc(room, kept);
    return smaller != nullptr ? smaller : room;
}

void Free(void* room) { std::free(room); }

}  // namespace orvane::text_block_room
