// The system's own read of a value, declared as the system documents it: the value's type,
// length and bytes written one after the other into the caller's buffer. Unlike RegQueryValueExW,
// which reads into a buffer of its own and copies, it reads a large value once.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/windows/WideText.h"

extern "C" LONG NTAPI NtQueryValueKey(HANDLE key, UNICODE_STRING* name, int informationClass,
                                      void* information, ULONG length, ULONG* resultLength);

namespace orvane {

inline constexpr int kKeyValuePartialInformation = 2;
// Its title index, type and length come before the bytes.
inline constexpr std::size_t kPartialInformationHeader = 12;

// Reads value `name` of `key` into `block` of `room` bytes: the header, then the bytes. True, with
// the value's type and length from the header, when the value was read whole.
inline bool ReadValueWithHeader(HKEY key, const std::u16string& name, std::uint8_t* block,
                                std::size_t room, std::uint32_t& type, std::uint32_t& length) {
    if (name.size() > 0x7FFF || room > MAXDWORD) return false;
    UNICODE_STRING counted;
    counted.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    counted.Buffer = const_cast<wchar_t*>(Wide(name));
    ULONG needed = 0;
    if (NtQueryValueKey(key, &counted, kKeyValuePartialInformation, block, static_cast<ULONG>(room),
                        &needed) != 0) {
        return false;
    }
    std::memcpy(&type, block + 4, sizeof type);
    std::memcpy(&length, block + 8, sizeof length);
    return true;
}

}  // namespace orvane
