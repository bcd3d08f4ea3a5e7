// The program's pictures from its resources (the banner, the window icon), each loaded the first
// time it is drawn rather than at start-up.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

#include "app/FormLayout.h"

namespace orvane::win32 {

// The banner's pictures, one per scale of kBannerScales, each loaded when first asked for and
// freed with this.
class BannerArt {
  public:
    BannerArt() = default;
    ~BannerArt();
    BannerArt(const BannerArt&) = delete;
    BannerArt& operator=(const BannerArt&) = delete;

    // The picture for kBannerScales[scale] from `instance`'s resources; null when the program
    // has none at that scale.
    HBITMAP Picture(HINSTANCE instance, std::size_t scale) const;

  private:
    mutable std::array<HBITMAP, kBannerScales.size()> pictures_{};
    mutable std::array<bool, kBannerScales.size()> tried_{};
};

// The program's icon at this size in pixels, from `instance`'s resources; the caller destroys it.
// Null when it cannot be loaded.
HICON LoadProgramIcon(HINSTANCE instance, int width, int height);

}  // namespace orvane::win32
