// The name of a mutex shared by one user's programs in one logon session.
#pragma once

#include <windows.h>

#include <string>

namespace orvane {

// Local\ is the logon session; the user's name keeps another account's programs in the same
// session (started with runas, say), which have a registry of their own, apart. `base` starts
// with Local\.
inline std::wstring UserMutexName(const wchar_t* base) {
    std::wstring name = base;
    wchar_t user[257] = {};
    DWORD size = 257;
    if (GetUserNameW(user, &size)) name += L"." + std::wstring(user);
    return name;
}

}  // namespace orvane
