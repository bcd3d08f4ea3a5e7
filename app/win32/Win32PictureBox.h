// The banner: a picture drawn from the top-left corner at the window's scale, clipped to the box.
// The box is an owner-drawn static control, which reports clicks to its window.
#pragma once

#include <windows.h>

#include "app/FormLayout.h"
#include "app/win32/Win32Art.h"

namespace orvane::win32 {

// The size the banner is drawn at in a window at `dpi`, in its pixels.
PixelSize BannerDrawnSize(int dpi);

// Draws the box of `item` (its WM_DRAWITEM) in a window at `dpi`: the first of the banner's
// pictures for the window's scale (BannerPicturesFor) that loads; each is loaded when first
// drawn, so a start at one scale loads one.
void DrawBanner(const DRAWITEMSTRUCT& item, int dpi, HINSTANCE instance, const BannerArt& art);

}  // namespace orvane::win32
