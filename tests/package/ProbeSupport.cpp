// What the packaged program's probes share.
#include "tests/package/ProbeSupport.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace orvane::probe {

void Print(const QString& line) {
    // The line is written as UTF-8 and flushed at once. When stdout is a pipe it is fully
    // buffered, so without the flush the reading script might see nothing before the process
    // exits.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QWidget* ShownMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const QWindow* window = widget->windowHandle();
        // The main window is found by its object name "frmMain". It counts only when it is visible
        // and its native window is exposed. windowHandle is checked for nullptr, since a widget
        // without a native window has none.
        if (widget->objectName() == QLatin1String("frmMain") && widget->isVisible() &&
            window != nullptr && window->isExposed()) {
            return widget;
        }
    }
    return nullptr;
}

void LookEvery50Milliseconds(void (*look)()) {
    // Queued: the constructor that runs the startup function has no event loop yet.
    QCoreApplication* application = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        application,
        [application, look] {
            // The timer is parented to the application, so it lives as long as the application
            // does; it is never stopped.
            auto* timer = new QTimer(application);
            QObject::connect(timer, &QTimer::timeout, look);
            timer->start(50);
        },
        Qt::QueuedConnection);
}

}  // namespace orvane::probe
