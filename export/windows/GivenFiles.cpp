// A given file read to its end; a path made absolute as Windows resolves it for the current
// folder and drive.
#include "export/GivenFiles.h"

#include <windows.h>

#include <vector>

#include "platform/windows/WideText.h"

namespace orvane {

// Reads in 64 KiB pieces until ReadFile reports zero bytes. Any failing read gives nothing rather
// than part of the file. Because it shares only reading, the open fails while another handle holds
// write access.
std::optional<std::string> ReadGivenFile(const std::u16string& path) {
    const HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    bool ok = true;
    for (;;) {
        char buffer[65536];
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    // The handle is closed on both the failing and the finished path before the result is
    // returned.
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return bytes;
}

// The first call gives the size needed, terminator included, and the second the length without it:
// "C:\a\b.txt" needs 11 and returns 10. A failure, or a longer result after the current folder
// changed between the calls, gives back the path as given.
std::u16string AbsoluteGivenPath(const std::u16string& path) {
    const DWORD size = GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::vector<wchar_t> full(size);
    const DWORD length = GetFullPathNameW(Wide(path), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    return FromWide(full.data(), length);
}

}  // namespace orvane
