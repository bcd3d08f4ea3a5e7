// The program's pictures, loaded when first drawn.
#include "app/win32/Win32Art.h"

#include "app/win32/Resource.h"

namespace orvane::win32 {

// Only pictures that loaded are freed; scales never asked for, or that failed to load, stay null.
BannerArt::~BannerArt() {
    for (HBITMAP picture : pictures_) {
        if (picture) DeleteObject(picture);
    }
}

HBITMAP BannerArt::Picture(HINSTANCE instance, std::size_t scale) const {
    constexpr std::array<int, kBannerScales.size()> kBannerIds{
        ORVANE_IDB_BANNER, ORVANE_IDB_BANNER_150, ORVANE_IDB_BANNER_200};
    if (scale >= kBannerIds.size()) return nullptr;
    // tried_ keeps a missing picture from being looked for again on every paint: it is looked for
    // once and then stays null.
    if (!tried_[scale]) {
        tried_[scale] = true;
        pictures_[scale] = static_cast<HBITMAP>(LoadImageW(
            instance, MAKEINTRESOURCEW(kBannerIds[scale]), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    }
    return pictures_[scale];
}

// Without LR_SHARED each call makes an icon of its own, which is why the caller must destroy it.
HICON LoadProgramIcon(HINSTANCE instance, int width, int height) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(ORVANE_IDI_PROGRAM), IMAGE_ICON,
                                         width, height, LR_DEFAULTCOLOR));
}

}  // namespace orvane::win32
