// The program's pictures from its resources (the banner, the window icon), each read the first
// time it is drawn rather than at start-up.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <array>

#include "app/FormLayout.h"

namespace orvane {

// The BMP resource of each of the banner's pictures, by the scales of kBannerScales; an empty
// name where there is none.
using BannerFiles = std::array<QString, kBannerScales.size()>;

// The program's banner pictures.
BannerFiles ProgramBannerFiles();

// The picture in `file` (a resource path), read as `format` ("bmp", "png") by Qt's own reader
// for it. Read once per process and then kept. A null pixmap when it cannot be read.
//
// Naming the format keeps Qt from trying every image format plugin installed on the system for
// a file it can read itself: asked for a picture by name alone, Qt loads each plugin (and the
// libraries behind them, such as libjpeg) to ask whether it knows the format.
QPixmap ReadArt(const QString& file, const char* format);

// When a deferred picture's files are read.
enum class ArtReading {
    WhenFirstAsked,  // on the first question, on the thread that asks
    // On a thread of their own from the start, for a platform that asks before the first paint
    // (X11 hands every size of the window icon to the window manager when it makes the window);
    // the first question waits for them.
    OnASecondThread,
};

// The window icon: PNG files of the given sizes, `pattern` holding %1 for the size. Nothing is
// read on the calling thread until the icon is first drawn or asked for its pixmaps; then all
// of them are there, as a QIcon made from the files would hold them.
QIcon DeferredIcon(const QString& pattern, const QList<int>& sizes,
                   ArtReading reading = ArtReading::WhenFirstAsked);

}  // namespace orvane
