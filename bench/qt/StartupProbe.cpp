// Started by qt_startup_bench: runs the Linux program's start ("program"), a bare Qt window
// ("minimal") or one holding a line of text ("text", which loads the fonts as the program does)
// and, the moment its window is first exposed, prints CLOCK_MONOTONIC readings and ends. Readings,
// one per line on standard output: "app <ns>" once QApplication exists, "shown <ns>" at the first
// expose of the window.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/qt/QtProgram.h"
#include "app/qt/QtToolkit.h"

namespace {

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Ends the process at the first expose of the window titled `title`.
class FirstExpose : public QObject {
  public:
    explicit FirstExpose(QString title) : title_(std::move(title)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed() && window->title() == title_) {
                std::printf("shown %lld\n", MonotonicNanoseconds());
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QString title_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool program = argc > 1 && std::strcmp(argv[1], "program") == 0;
    QApplication application(argc, argv);
    std::printf("app %lld\n", MonotonicNanoseconds());

    if (program) {
        FirstExpose probe(QStringLiteral("Orvane - Autologins"));
        application.installEventFilter(&probe);
        orvane::SetApplicationIdentity();
        orvane::QtToolkit toolkit;
        return orvane::RunOrvaneConfig(toolkit);
    }
    FirstExpose probe(QStringLiteral("minimal"));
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
