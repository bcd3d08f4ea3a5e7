// The single-threaded COM apartment that the shell wants on the window thread that calls it (the
// web page, the folder picker, the export's copies), and that hands screen readers the controls'
// accessible objects. The window program enters it once its window has been painted rather than
// at start, so that the start loads no part of OLE for it; the web page, the folder picker and a
// reader's request enter it themselves should they come first. The console
// program never enters one: its copies run as they always have.
#pragma once

#include <objbase.h>
#include <windows.h>

#include "platform/windows/SystemLibrary.h"

namespace orvane {

namespace detail {
// Whether this thread has entered the apartment, so that it leaves it once.
inline thread_local bool inShellApartment = false;
}  // namespace detail

// Enters the apartment on this thread if it has not yet; true when the thread is in one of its
// own (as the shell needs) or already was.
inline bool EnterShellApartment() {
    if (detail::inShellApartment) return true;
    static const auto coInitializeEx =
        SystemFunction<decltype(&::CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    if (coInitializeEx == nullptr) return false;
    const HRESULT result =
        coInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: the thread was in one already, entered again, so it is left once too.
    detail::inShellApartment = SUCCEEDED(result);
    return detail::inShellApartment;
}

// Leaves the apartment if this thread entered it; call before the thread ends.
inline void LeaveShellApartment() {
    if (!detail::inShellApartment) return;
    static const auto coUninitialize =
        SystemFunction<decltype(&::CoUninitialize)>(L"ole32.dll", "CoUninitialize");
    if (coUninitialize != nullptr) coUninitialize();
    detail::inShellApartment = false;
}

}  // namespace orvane
