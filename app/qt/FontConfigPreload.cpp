#include "app/qt/FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

namespace orvane {

namespace {

// Only touched on the thread that shows windows.
FontConfigPreload* underWay = nullptr;

}  // namespace

FontConfigPreload::FontConfigPreload() : thread_([] { FcInit(); }) { underWay = this; }

FontConfigPreload::~FontConfigPreload() {
    AwaitLoaded();
    underWay = nullptr;
}

void FontConfigPreload::AwaitLoaded() {
    if (underWay != nullptr && underWay->thread_.joinable()) underWay->thread_.join();
}

}  // namespace orvane
