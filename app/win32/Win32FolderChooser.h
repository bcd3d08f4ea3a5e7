// The shell's folder picker, with the shell and COM pieces it needs loaded only when it is shown.
#pragma once

#include <windows.h>

#include <string>

#include "platform/FolderChooserApi.h"

namespace orvane::win32 {

// The shell's folder picker (the file dialog choosing folders), modal over `owner`, titled
// `title` and opened in `start` (the user's Documents when empty). Where the system cannot make
// that dialog, the older folder browser, with a box to type a path in, stands in for it.
// Expects a single-threaded apartment on the calling thread.
ChosenFolder ChooseFolderWithShell(HWND owner, const std::u16string& title,
                                   const std::u16string& start);

}  // namespace orvane::win32
