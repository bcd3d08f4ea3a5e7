// The statuses the SQLite store answers with: the Windows registry's, so that both backends fail
// alike.
#pragma once

#include "platform/RegistryApi.h"

namespace orvane {

// Only kFileNotFound says that something is not there.
inline constexpr RegStatus kFileNotFound = kRegNotFound;
inline constexpr RegStatus kAccessDenied = kRegAccessDenied;
inline constexpr RegStatus kInvalidHandle = kRegInvalidHandle;
inline constexpr RegStatus kNotEnoughMemory = 8;
inline constexpr RegStatus kLockViolation = kRegBusy;
inline constexpr RegStatus kInvalidParameter = 87;
inline constexpr RegStatus kDiskFull = 112;
inline constexpr RegStatus kMoreData = kRegMoreData;
inline constexpr RegStatus kBadDatabase = 1009;
inline constexpr RegStatus kCannotWrite = 1013;
inline constexpr RegStatus kIoFailed = 1016;

// The status for one of SQLite's result codes; any the registry has no word for reads as a
// damaged file.
RegStatus StatusOf(int sqliteStatus);

}  // namespace orvane
