// The memory of text blocks on Windows: pages of their own, so that the pages cut off are given
// back.
#include <windows.h>

#include <new>

#include "crypto/TextBlock.h"

namespace orvane::text_block_room {

namespace {

std::size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace

// A heap block shrunk in place keeps every page it had in memory; over many accounts the bytes
// read are twice the text made in their place, so the pages after the text are decommitted.
void* Allocate(std::size_t bytes) {
    void* room = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (room == nullptr) throw std::bad_alloc();
    return room;
}

void* Keep(void* room, std::size_t bytes, std::size_t kept) {
    const std::size_t page = PageSize();
    const std::size_t keptPages = (kept + page - 1) / page * page;
    if (keptPages < bytes) {
        VirtualFree(static_cast<char*>(room) + keptPages, bytes - keptPages, MEM_DECOMMIT);
    }
    return room;
}

void Free(void* room) {
    if (room != nullptr) VirtualFree(room, 0, MEM_RELEASE);
}

}  // namespace orvane::text_block_room
