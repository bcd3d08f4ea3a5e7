// orvane-config: the Linux program, on Qt 6 Widgets and the SQLite settings store. With a
// command it runs that instead of the window, before anything of Qt is made: over SSH, in a
// script, with no display at all.
#include <QApplication>

#include "app/qt/FontConfigPreload.h"
#include "app/qt/QtProgram.h"
#include "app/qt/QtToolkit.h"
#include "cli/CommandProgram.h"

int main(int argc, char** argv) {
    if (argc > 1) return orvane::RunCommandProgram(argc, argv);
    orvane::KeepFreedMemoryForReuse();
    const orvane::FontConfigPreload fonts;
    QApplication application(argc, argv);
    orvane::SetApplicationIdentity();
    orvane::QtToolkit toolkit;
    return orvane::RunOrvaneConfig(toolkit);
}
