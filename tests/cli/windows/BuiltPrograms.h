// The programs under test, as built beside the tests, by their Windows paths.
#pragma once

#include <string>

namespace orvane::testing {

inline std::wstring BuiltPath(std::string path) {
    // Under Wine the build tree's Unix path is reached through drive Z:.
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    return std::wstring(path.begin(), path.end());
}

inline std::wstring ConsoleProgramPath() { return BuiltPath(ORVANE_CONSOLE_PROGRAM); }

}  // namespace orvane::testing
