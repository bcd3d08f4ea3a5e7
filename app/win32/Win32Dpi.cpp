// The display scale a window is drawn at.
#include "app/win32/Win32Dpi.h"

#include "platform/windows/SystemLibrary.h"

namespace orvane::win32 {

namespace {

// Calls that older systems lack.
template <class Function>
Function User32(const char* name) {
    // Each caller keeps its result in a static, so a name is looked up once; null where the
    // running system lacks the export.
    return SystemFunction<Function>(L"user32.dll", name);
}

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiCall = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

int SystemDpi() {
    // Read once and kept, so a change of system DPI while running is not seen. A failed screen DC,
    // or a value of 0, falls back on kBaseDpi.
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen) ReleaseDC(nullptr, screen);
        return value > 0 ? value : kBaseDpi;
    }();
    return dpi;
}

int WindowDpi(HWND window) {
    static const auto call = User32<GetDpiForWindowCall>("GetDpiForWindow");
    // A null window, a system without GetDpiForWindow, or an answer of 0 all fall back on the
    // system DPI.
    const UINT dpi = call && window ? call(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : SystemDpi();
}

LOGFONTW MessageFontAt(int dpi) {
    static const auto call = User32<SystemParametersInfoForDpiCall>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (call &&
        call(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, static_cast<UINT>(dpi))) {
        return metrics.lfMessageFont;
    }
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        // The font is made for the system DPI, so its height is scaled by dpi over that. For
        // example, a height of -12 at 96 DPI drawn at 144 becomes MulDiv(-12, 144, 96) = -18.
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
        return metrics.lfMessageFont;
    }
    // Used when even the metrics cannot be read: the stock GUI font, scaled the same way.
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = MulDiv(font.lfHeight, dpi, SystemDpi());
    return font;
}

int SystemMetricAt(int index, int dpi) {
    static const auto call = User32<GetSystemMetricsForDpiCall>("GetSystemMetricsForDpi");
    if (call) return call(index, static_cast<UINT>(dpi));
    // For example, a metric of 16 at 96 DPI asked for at 120 gives MulDiv(16, 120, 96) = 20.
    return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

PixelSize FrameSize(PixelSize client, DWORD style, DWORD extendedStyle, int dpi) {
    static const auto call = User32<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.width, client.height};
    // If the per-DPI call is missing or fails, the rectangle is reset and measured with the older
    // call, whose borders are the system DPI's and are not scaled.
    if (!call || !call(&frame, style, FALSE, extendedStyle, static_cast<UINT>(dpi))) {
        frame = {0, 0, client.width, client.height};
        AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace orvane::win32
