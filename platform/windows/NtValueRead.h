// The system's own read of a value, declared as the system documents it: the value's type,
// length and bytes written one after the other into the caller's buffer. Unlike RegQueryValueExW,
// which reads into a buffer of its own and copies, it reads a large value once.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstddef>

extern "C" LONG NTAPI NtQueryValueKey(HANDLE key, UNICODE_STRING* name, int informationClass,
                                      void* information, ULONG length, ULONG* resultLength);

namespace orvane {

inline constexpr int kKeyValuePartialInformation = 2;
// Its title index, type and length come before the bytes.
inline constexpr std::size_t kPartialInformationHeader = 12;

}  // namespace orvane
