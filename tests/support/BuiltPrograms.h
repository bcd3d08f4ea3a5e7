// The programs under test, as built beside the tests, by their Windows paths.
#pragma once

#include <windows.h>

#include <string>

namespace orvane::testing {

inline std::wstring BuiltPath(std::string path) {
    // Under Wine the build tree's Unix path is reached through drive Z:.
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    return std::wstring(path.begin(), path.end());
}

inline std::wstring ConsoleProgramPath() { return BuiltPath(ORVANE_CONSOLE_PROGRAM); }

// Starts `path` with `arguments` and the given standard handles, which it inherits.
inline bool StartWithHandles(const std::wstring& path, const std::wstring& arguments, HANDLE input,
                             HANDLE output, HANDLE error, DWORD flags,
                             PROCESS_INFORMATION& started) {
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    return CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                          nullptr, &startup, &started);
}

}  // namespace orvane::testing
