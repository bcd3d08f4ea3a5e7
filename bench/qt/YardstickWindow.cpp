// A yardstick for qt_startup_bench, in a binary of its own that links Qt Widgets alone: a bare
// window of the main window's size ("minimal"), or the same holding one line of text ("text",
// which loads the fonts as any window with text does). At its first expose it prints
// CLOCK_MONOTONIC readings, as qt_startup_probe does, and ends: "app <ns>" once QApplication
// exists, "shown <ns>" at the first expose, "rss <kB>" the peak resident memory (VmHWM) by then.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/qt/ProbeReadings.h"

namespace {

using orvane::bench::MonotonicNanoseconds;
using orvane::bench::PeakResidentKilobytes;

class FirstExpose : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
            std::printf("shown %lld\n", MonotonicNanoseconds());
            std::printf("rss %ld\n", PeakResidentKilobytes());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::printf("app %lld\n", MonotonicNanoseconds());
    FirstExpose probe;
    application.installEventFilter(&probe);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setFixedSize(273, 372);  // the main window's size
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
        auto* label = new QLabel(QStringLiteral("Following accounts are stored:"), &window);
        label->move(8, 104);
    }
    window.show();
    return QApplication::exec();
}
