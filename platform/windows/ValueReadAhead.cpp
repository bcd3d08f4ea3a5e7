// A value read ahead of the program's own read.
#include "platform/windows/ValueReadAhead.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/windows/NtValueRead.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

// The bytes are handed over a piece at a time, each piece's pages let go once copied, so that
// the value is never held twice over.
constexpr std::size_t kHandOverPiece = 1 << 20;

// When the key was last written; false when it cannot be told.
bool LastWritten(HKEY key, FILETIME& written) {
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &written) == ERROR_SUCCESS;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

ValueReadAhead::ValueReadAhead(HKEY root, std::u16string path, std::u16string name, REGSAM view,
                               std::uint32_t smallest)
    : root_(root), path_(std::move(path)), name_(std::move(name)) {
    if (name_.size() > 0x7FFF) return;
    // The size is asked for here: a thread costs more than a small value's read, and while a new
    // thread starts, Wine holds the lock that the window's first calls into the system's
    // libraries may wait for.
    HKEY key = nullptr;
    if (RegOpenKeyExW(root_, Wide(path_), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return;
    DWORD size = 0;
    if (RegQueryValueExW(key, Wide(name_), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size < smallest) {
        RegCloseKey(key);
        return;
    }
    try {
        reader_ = std::thread([this, key] { Read(key); });
    } catch (const std::system_error&) {
        // No thread: the program reads the value itself, as it would have.
        RegCloseKey(key);
    }
}

ValueReadAhead::~ValueReadAhead() {
    if (reader_.joinable()) reader_.join();
    Release();
}

bool ValueReadAhead::Reads(HKEY root, const std::u16string& path,
                           const std::u16string& name) const {
    return root == root_ && path == path_ && name == name_;
}

void ValueReadAhead::Read(HKEY key) {
    FILETIME before{};
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (LastWritten(key, before) &&
        RegQueryValueExW(key, Wide(name_), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size <= MAXDWORD - kPartialInformationHeader) {
        const std::size_t room = std::size_t{size} + kPartialInformationHeader;
        block_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, room, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        FILETIME after{};
        // A value written while it was read may be torn: not kept.
        if (block_ != nullptr && ReadValueWithHeader(key, name_, block_, room, type_, size_) &&
            LastWritten(key, after) && SameTime(before, after)) {
            written_ = before;
            read_ = size_ <= size;
        }
    }
    RegCloseKey(key);
    if (!read_) Release();
}

bool ValueReadAhead::Answer(HKEY key, std::uint32_t& type, std::uint8_t* data,
                            std::uint32_t& size) {
    if (reader_.joinable()) reader_.join();
    FILETIME now{};
    if (!read_ || !LastWritten(key, now) || !SameTime(now, written_)) {
        Release();
        return false;
    }
    if (data == nullptr) {
        type = type_;
        size = size_;
        return true;
    }
    if (size < size_) return false;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    for (std::size_t at = 0; at < size_; at += kHandOverPiece) {
        const std::size_t piece = std::min<std::size_t>(kHandOverPiece, size_ - at);
        std::memcpy(data + at, block_ + kPartialInformationHeader + at, piece);
        const std::size_t done = (kPartialInformationHeader + at + piece) / page * page;
        if (done > 0) VirtualFree(block_, done, MEM_DECOMMIT);
    }
    type = type_;
    size = size_;
    Release();
    return true;
}

void ValueReadAhead::Release() {
    read_ = false;
    if (block_ != nullptr) VirtualFree(block_, 0, MEM_RELEASE);
    block_ = nullptr;
}

}  // namespace orvane
