// Started by qt_startup_bench: runs the Linux program's start ("program") and, the moment its
// window is first exposed, prints CLOCK_MONOTONIC readings and ends. Readings, one per line on
// standard output: "app <ns>" once QApplication exists, "shown <ns>" at the first expose of the
// window, "rss <kB>" the peak resident memory (VmHWM) by then. With "refill" the program, once
// shown, also deletes the account in the middle of its list, adds one through the account dialog
// and renames the one in the middle, as a user would, and prints how long each took from the click
// that ends it (Delete, the dialog's OK) until the list was drawn again: "delete <ns>",
// "add <ns>", "modify <ns>", each also as the CPU time of the window's thread ("delete-cpu"...).
// The yardsticks are a binary of their own (YardstickWindow.cpp).
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/qt/FontConfigPreload.h"
#include "app/qt/QtProgram.h"
#include "app/qt/QtToolkit.h"
#include "bench/qt/ProbeReadings.h"

namespace {

using orvane::bench::MonotonicNanoseconds;
using orvane::bench::PeakResidentKilobytes;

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

struct Timing {
    long long wallAt = 0;
    long long cpuAt = 0;
};

// Once the account dialog shows: `login` typed over its login (and the passwords, when it is
// empty), then its OK clicked, with the time of the click kept in `timing`.
void ConfirmDialogWhenShown(QString login, bool withPasswords, Timing& timing) {
    QWidget* dialog = VisibleWindow(QStringLiteral("Orvane - Add/Modify Account"));
    auto* ok = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("Command2")) : nullptr;
    if (ok == nullptr) {
        QTimer::singleShot(1, [login, withPasswords, &timing] {
            ConfirmDialogWhenShown(login, withPasswords, timing);
        });
        return;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("txtuser"))->setText(login);
    if (withPasswords) {
        dialog->findChild<QLineEdit*>(QStringLiteral("txtpass"))->setText(QStringLiteral("pw"));
        dialog->findChild<QLineEdit*>(QStringLiteral("txtpass2"))->setText(QStringLiteral("pw"));
    }
    timing = {MonotonicNanoseconds(), ThreadCpuNanoseconds()};
    ok->click();
}

// Prints how long since `timing` the list took to be drawn again, as wall and CPU time.
void Report(const char* name, const Timing& timing, QListView* list) {
    list->viewport()->repaint();
    std::printf("%s %lld\n", name, MonotonicNanoseconds() - timing.wallAt);
    std::printf("%s-cpu %lld\n", name, ThreadCpuNanoseconds() - timing.cpuAt);
}

// Delete, Add and Modify, each from the click that ends it (Delete, the dialog's OK) until the
// list is drawn again.
void MeasureRefills() {
    QWidget* main = VisibleWindow(QStringLiteral("Orvane - Autologins"));
    auto* list = main->findChild<QListView*>(QStringLiteral("lst"));
    const auto selectMiddle = [list] {
        // Reported to the window as the user's selection.
        list->selectionModel()->setCurrentIndex(
            list->model()->index(list->model()->rowCount() / 2, 0),
            QItemSelectionModel::ClearAndSelect);
    };
    selectMiddle();
    Timing timing{MonotonicNanoseconds(), ThreadCpuNanoseconds()};
    main->findChild<QPushButton*>(QStringLiteral("cmdDelete"))->click();
    Report("delete", timing, list);

    QTimer::singleShot(
        0, [&timing] { ConfirmDialogWhenShown(QStringLiteral("added.account"), true, timing); });
    main->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
    Report("add", timing, list);

    selectMiddle();
    const QString renamed = list->currentIndex().data().toString() + QStringLiteral(".renamed");
    QTimer::singleShot(0, [&timing, renamed] { ConfirmDialogWhenShown(renamed, false, timing); });
    main->findChild<QPushButton*>(QStringLiteral("cmdModify"))->click();
    Report("modify", timing, list);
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
                std::printf("rss %ld\n", PeakResidentKilobytes());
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
    orvane::KeepFreedMemoryForReuse();  // as main does
    orvane::FontConfigPreload fonts;    // as main does
    QApplication application(argc, argv);
    std::printf("app %lld\n", MonotonicNanoseconds());
    FirstExpose probe(QStringLiteral("Orvane - Autologins"), refill);
    application.installEventFilter(&probe);
    orvane::SetApplicationIdentity();
    orvane::QtToolkit toolkit;
    return orvane::RunOrvaneConfig(toolkit);
}
