// The Linux program from the toolkit on: the platform's store and files, and the main window.
#pragma once

#include "app/qt/QtToolkit.h"
#include "export/PlatformFileSystem.h"

namespace orvane {

// Opens the settings store and the file services, runs the main window until it closes and
// returns the exit code. Where another copy has the store open, brings that one forward instead
// (or says that it is open) and returns 0 without touching the store. The program's main and the
// tests that drive it both start here; only tests pass `options` (their feedback is replaced by
// the program's Qt windows).
int RunOrvaneConfig(QtToolkit& toolkit, PlatformFileSystemOptions options = {});

// Lets memory freed in blocks of up to tens of megabytes serve later requests, instead of going
// back to the system at once. Called first thing in main, before Qt allocates anything.
void KeepFreedMemoryForReuse();

// Names the application to the desktop (desktop entry, icon) before any window is made.
void SetApplicationIdentity();

}  // namespace orvane
