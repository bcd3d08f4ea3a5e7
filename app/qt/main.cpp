// orvane-config: the Linux program, on Qt 6 Widgets and the SQLite settings store.
#include <QApplication>

#include "app/qt/QtProgram.h"
#include "app/qt/QtToolkit.h"

int main(int argc, char** argv) {
    orvane::KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    orvane::SetApplicationIdentity();
    orvane::QtToolkit toolkit;
    return orvane::RunOrvaneConfig(toolkit);
}
