// The banner picture box.
#include "app/win32/Win32PictureBox.h"

#include <cstddef>

namespace orvane::win32 {

// The scale is dpi divided by kBaseDpi, so a window at twice kBaseDpi gets scale 2.
PixelSize BannerDrawnSize(int dpi) { return BannerSizeAt(static_cast<double>(dpi) / kBaseDpi); }

void DrawBanner(const DRAWITEMSTRUCT& item, int dpi, HINSTANCE instance, const BannerArt& art) {
    const RECT& box = item.rcItem;
    // The box is filled first, so the area outside the picture, or the whole box when no picture
    // loads, shows the button face.
    FillRect(item.hDC, &box, GetSysColorBrush(COLOR_BTNFACE));
    HBITMAP picture = nullptr;
    for (const std::size_t scale : BannerPicturesFor(static_cast<double>(dpi) / kBaseDpi)) {
        picture = art.Picture(instance, scale);
        if (picture) break;
    }
    if (!picture) return;
    BITMAP bitmap{};
    // The bitmap's own size decides between a plain copy and a stretch.
    if (!GetObjectW(picture, sizeof bitmap, &bitmap)) return;
    HDC source = CreateCompatibleDC(item.hDC);
    if (!source) return;
    HGDIOBJ previous = SelectObject(source, picture);
    // From the top-left corner at the window's scale, cut off at the box's edges.
    const PixelSize size = BannerDrawnSize(dpi);
    // SaveDC and RestoreDC undo the clip rectangle and stretch mode on the control's DC.
    const int saved = SaveDC(item.hDC);
    IntersectClipRect(item.hDC, box.left, box.top, box.right, box.bottom);
    if (size.width == bitmap.bmWidth && size.height == bitmap.bmHeight) {
        BitBlt(item.hDC, box.left, box.top, size.width, size.height, source, 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(item.hDC, HALFTONE);
        // A halftone stretch needs the brush origin reset after the mode is set.
        SetBrushOrgEx(item.hDC, 0, 0, nullptr);
        StretchBlt(item.hDC, box.left, box.top, size.width, size.height, source, 0, 0,
                   bitmap.bmWidth, bitmap.bmHeight, SRCCOPY);
    }
    RestoreDC(item.hDC, saved);
    // The bitmap is deselected before DeleteDC, so the picture itself survives for later draws.
    SelectObject(source, previous);
    DeleteDC(source);
}

}  // namespace orvane::win32
