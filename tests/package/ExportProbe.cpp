// Loaded into the installed orvane-config with LD_PRELOAD by scripts/check-packages.sh, so that
// USB Export is run by the program as it ships, the way a user runs it. Once the main window is
// on the screen it clicks "USB Export"; it answers each message box with its default button,
// printing "box: <text>", and the folder chooser by typing ORVANE_PROBE_FOLDER into its name box
// and pressing its Choose button, printing "chooser: <title>". When the click has returned,
// that is when the export is over, it prints "export ended" and ends the process with status 0.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>

#include "tests/package/ProbeSupport.h"

namespace {

using orvane::probe::Print;

bool clicked = false;

[[noreturn]] void Fail(const QString& why) {
    Print(QStringLiteral("probe failed: ") + why);
    std::_Exit(3);
}

// Types the folder into the chooser's name box and presses its accepting button.
void AnswerChooser(QFileDialog* chooser) {
    Print(QStringLiteral("chooser: ") + chooser->windowTitle());
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* accept = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (name == nullptr || accept == nullptr) Fail(QStringLiteral("the chooser has no name box"));
    name->setText(qEnvironmentVariable("ORVANE_PROBE_FOLDER"));
    accept->click();
}

void ClickExport(QWidget* form) {
    auto* button = form->findChild<QPushButton*>(QStringLiteral("Command1"));
    // The caption as it shows, without its access-key marker.
    if (button == nullptr ||
        button->text().remove(QLatin1Char('&')) != QLatin1String("USB Export")) {
        Fail(QStringLiteral("no USB Export button"));
    }
    // The export runs inside the click, its questions in event loops of their own.
    button->click();
    Print(QStringLiteral("export ended"));
    std::_Exit(0);
}

void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
        Print(QStringLiteral("box: ") + box->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        if (QPushButton* answer = box->defaultButton()) answer->click();
        return;
    }
    if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser != nullptr) {
        if (chooser->isVisible()) AnswerChooser(chooser);
        return;
    }
    if (clicked) return;
    if (QWidget* main = orvane::probe::ShownMainWindow()) {
        clicked = true;
        // Queued, so that this timer goes on answering while the export runs.
        QMetaObject::invokeMethod(
            main, [main] { ClickExport(main); }, Qt::QueuedConnection);
    }
}

void Start() { orvane::probe::LookEvery50Milliseconds(&Look); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
