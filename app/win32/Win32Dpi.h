// The display scale a window is drawn at. The calls that give it per monitor came with Windows
// 10; they are looked up when needed, and on older systems the system's one DPI stands in.
#pragma once

#include <windows.h>

#include "app/FormLayout.h"

namespace orvane::win32 {

// Dots per inch of the screen at start-up; 96 if it cannot be read.
int SystemDpi();

// Dots per inch that `window` is drawn at, following it from monitor to monitor.
int WindowDpi(HWND window);

// The system's message font as made for `dpi`.
LOGFONTW MessageFontAt(int dpi);

// A system metric (SM_CXSMICON, ...) at `dpi`.
int SystemMetricAt(int index, int dpi);

// The outer size of a window with this client size, style and DPI.
PixelSize FrameSize(PixelSize client, DWORD style, DWORD extendedStyle, int dpi);

}  // namespace orvane::win32
