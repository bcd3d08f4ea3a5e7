// Started by qt_startup_bench: runs the Linux program's start ("program"), a bare Qt window
// ("minimal") or one holding a line of text ("text", which loads the fonts as the program does)
// and, the moment its window is first exposed, prints CLOCK_MONOTONIC readings and ends. Readings,
// one per line on standard output: "app <ns>" once QApplication exists, "shown <ns>" at the first
// expose of the window. With "refill" the program, once shown, also deletes the account in the
// middle of its list and then opens the account dialog and cancels it, as a user would with the
// mouse, and prints how long each took to give the window back: "delete <ns>" from the click on
// Delete, "add <ns>" from the click on the dialog's Cancel (both refill the whole list), each
// also as the CPU time of the window's thread ("delete-cpu", "add-cpu").
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/qt/FontConfigPreload.h"
#include "app/qt/QtProgram.h"
#include "app/qt/QtToolkit.h"

namespace {

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

QWidget* VisibleWindow(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    }
    return nullptr;
}

long long ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long cancelledCpuAt = 0;

void CancelDialogWhenShown(long long& cancelledAt) {
    QWidget* dialog = VisibleWindow(QStringLiteral("Orvane - Add/Modify Account"));
    auto* cancel = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("Command1")) : nullptr;
    if (cancel == nullptr) {
        QTimer::singleShot(1, [&cancelledAt] { CancelDialogWhenShown(cancelledAt); });
        return;
    }
    cancelledAt = MonotonicNanoseconds();
    cancelledCpuAt = ThreadCpuNanoseconds();
    cancel->click();
}

// Delete, then Add cancelled: each ends in a refill of the list.
void MeasureRefills() {
    QWidget* main = VisibleWindow(QStringLiteral("Orvane - Autologins"));
    auto* list = main->findChild<QListView*>(QStringLiteral("lst"));
    // Reported to the window as the user's selection.
    list->selectionModel()->setCurrentIndex(list->model()->index(list->model()->rowCount() / 2, 0),
                                            QItemSelectionModel::ClearAndSelect);
    const long long deleteAt = MonotonicNanoseconds();
    const long long deleteCpuAt = ThreadCpuNanoseconds();
    main->findChild<QPushButton*>(QStringLiteral("cmdDelete"))->click();
    std::printf("delete %lld\n", MonotonicNanoseconds() - deleteAt);
    std::printf("delete-cpu %lld\n", ThreadCpuNanoseconds() - deleteCpuAt);

    long long cancelledAt = 0;
    QTimer::singleShot(0, [&cancelledAt] { CancelDialogWhenShown(cancelledAt); });
    main->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
    std::printf("add %lld\n", MonotonicNanoseconds() - cancelledAt);
    std::printf("add-cpu %lld\n", ThreadCpuNanoseconds() - cancelledCpuAt);
    std::printf("items %d\n", list->model()->rowCount());
    std::fflush(stdout);
    std::_Exit(0);
}

// Ends the process at the first expose of the window titled `title`, or, with `refill`, once
// the refills have been measured.
class FirstExpose : public QObject {
  public:
    explicit FirstExpose(QString title, bool refill = false)
        : title_(std::move(title)), refill_(refill) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed() && window->title() == title_) {
                std::printf("shown %lld\n", MonotonicNanoseconds());
                std::fflush(stdout);
                if (!refill_) std::_Exit(0);
                if (!measuring_) QTimer::singleShot(0, MeasureRefills);
                measuring_ = true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QString title_;
    bool refill_;
    bool measuring_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool refill = argc > 1 && std::strcmp(argv[1], "refill") == 0;
    const bool program = refill || (argc > 1 && std::strcmp(argv[1], "program") == 0);
    if (program) orvane::KeepFreedMemoryForReuse();  // as main does
    std::optional<orvane::FontConfigPreload> fonts;
    if (program) fonts.emplace();  // as main does
    QApplication application(argc, argv);
    std::printf("app %lld\n", MonotonicNanoseconds());

    if (program) {
        FirstExpose probe(QStringLiteral("Orvane - Autologins"), refill);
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
