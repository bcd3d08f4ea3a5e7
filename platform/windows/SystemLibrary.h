// Functions of the system's own DLLs, looked up when first called: a DLL that only the export,
// the web link or a dialog needs is not loaded with the program, and a start that never uses
// them never loads them at all.
#pragma once

#include <windows.h>

namespace orvane {

// A library the program has loaded already, else the system folder's copy, never one from beside
// the program. Null when there is none.
inline HMODULE SystemLibrary(const wchar_t* name) {
    if (const HMODULE loaded = GetModuleHandleW(name)) return loaded;
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// `Function` is the function's own type, e.g. decltype(&::ShellExecuteW), so that calls through
// the pointer are checked as direct calls are. Null when the library or the function is missing.
template <class Function>
Function SystemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = SystemLibrary(library);
    // GetProcAddress gives a generic pointer; the caller names the real type.
    return module != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

}  // namespace orvane
