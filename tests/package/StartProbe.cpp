// Loaded into the packaged orvane-config with LD_PRELOAD by scripts/check-packages.sh, so that the
// program is checked as it ships. It answers each message box shown before the main window with
// its default button, printing "box: <text>", and once the main window is on the screen prints
// "main window: <title>" and ends the process with status 0.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>

#include "tests/package/ProbeSupport.h"

namespace {

using orvane::probe::Print;

void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            Print(QStringLiteral("box: ") + box->text());
            if (QPushButton* answer = box->defaultButton()) answer->click();
            return;
        }
    }
    if (const QWidget* main = orvane::probe::ShownMainWindow()) {
        Print(QStringLiteral("main window: ") + main->windowTitle());
        std::_Exit(0);
    }
}

void Start() { orvane::probe::LookEvery50Milliseconds(&Look); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
