// The shell's progress and error windows on Qt Widgets, for the Linux program's copies.
#include "app/qt/QtShellFeedback.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QString>
#include <algorithm>

#include "app/qt/QtText.h"

namespace orvane {

namespace {

// The bar has this many steps whatever the amount of work, which may not fit in an int.
constexpr int kSteps = 1000;

// Redrawing after every small file would cost more than the copy itself.
constexpr qint64 kRedrawMilliseconds = 50;

}  // namespace

QtShellFeedback::~QtShellFeedback() { ProgressEnd(); }

void QtShellFeedback::ProgressBegin(const std::u16string& caption, std::uint64_t total) {
    ProgressEnd();
    total_ = total;
    QWidget* owner = ownerWindow_();
    dialog_ = new QProgressDialog(ToQString(caption), QStringLiteral("Cancel"), 0, kSteps, owner);
    dialog_->setWindowTitle(ToQString(caption));
    // Modal to the window that started it: the user cannot start another run meanwhile, and the
    // dialog keeps the program's windows drawn while the copy runs on their thread.
    dialog_->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(500);  // short copies come and go without a window
    dialog_->setValue(0);
    sinceRedraw_.start();
}

bool QtShellFeedback::ProgressAdvance(std::uint64_t done) {
    if (dialog_ == nullptr) return true;
    if (done >= total_ || sinceRedraw_.elapsed() >= kRedrawMilliseconds) {
        const std::uint64_t step =
            total_ == 0 ? kSteps : std::min<std::uint64_t>(done, total_) * kSteps / total_;
        // setValue also lets the window handle its events, the Cancel button's among them.
        dialog_->setValue(static_cast<int>(step));
        sinceRedraw_.restart();
    }
    return !dialog_->wasCanceled();
}

void QtShellFeedback::ProgressEnd() {
    if (dialog_ == nullptr) return;
    dialog_->close();
    delete dialog_.data();
    dialog_ = nullptr;
}

void QtShellFeedback::ReportError(const std::u16string& title, const std::u16string& text) {
    QMessageBox box(QMessageBox::Warning, ToQString(title), ToQString(text), QMessageBox::Ok,
                    ownerWindow_());
    // Paths come from the user's folders: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace orvane
