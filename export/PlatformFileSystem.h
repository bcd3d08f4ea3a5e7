// The file system and shell of the platform the program is built for.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "export/FileSystemApi.h"
#include "export/ShellFeedback.h"

namespace orvane {

struct PlatformFileSystemOptions {
    // The folder ProgramFolder reports; empty for the folder of the running program. Only tests
    // set it, to export from a folder of their own.
    std::u16string programFolder;

    // The folder PackagedProgramPrefix reports; empty for the platform's own (Linux: /usr).
    // Only tests set it, to run the program as if its package manager had put it there. Windows
    // ignores it: it has no such folder.
    std::u16string packagedProgramPrefix;

    // Linux: stands in for the shell's progress and error windows; nullptr shows nothing. Not
    // owned; it must outlive the backend. Windows ignores it: the shell shows its own windows.
    ShellFeedback* feedback = nullptr;

    // Each pause lasts at most this long. Only tests lower it, to run quickly.
    std::uint32_t longestPauseMilliseconds = std::numeric_limits<std::uint32_t>::max();
};

// Windows: the Win32 file functions and the shell's SHFileOperationW. Linux: POSIX calls, with
// copies and deletions carried out here and reported through `options.feedback`.
std::unique_ptr<FileSystemApi> OpenPlatformFileSystem(
    const PlatformFileSystemOptions& options = {});

}  // namespace orvane
