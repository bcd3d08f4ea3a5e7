// Loaded into the packaged orvane-config with LD_PRELOAD by scripts/check-packages.sh, so that the
// program is checked as it ships. It answers each message box shown before the main window with
// its default button, printing "box: <text>", and once the main window is on the screen prints
// "main window: <title>" and ends the process with status 0.
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

void Print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            Print(QStringLiteral("box: ") + box->text());
            if (QPushButton* answer = box->defaultButton()) answer->click();
            return;
        }
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const QWindow* window = widget->windowHandle();
        if (widget->objectName() == QLatin1String("frmMain") && widget->isVisible() &&
            window != nullptr && window->isExposed()) {
            Print(QStringLiteral("main window: ") + widget->windowTitle());
            std::_Exit(0);
        }
    }
}

void Start() {
    // This runs inside QApplication's constructor: start looking from the first event loop.
    QCoreApplication* application = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        application,
        [application] {
            auto* timer = new QTimer(application);
            QObject::connect(timer, &QTimer::timeout, &Look);
            timer->start(50);
        },
        Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
