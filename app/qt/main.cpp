// orvane-config: the Linux program, on Qt 6 Widgets and the SQLite settings store. With a
// command it runs that instead of the window, before anything of Qt is made: over SSH, in a
// script, with no display at all.
#include <QApplication>
#include <string>
#include <vector>

#include "app/qt/FontConfigPreload.h"
#include "app/qt/QtProgram.h"
#include "app/qt/QtToolkit.h"
#include "cli/CommandProgram.h"
#include "platform/Utf8.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        // As file names are: bytes that are not UTF-8 are carried through unchanged.
        std::vector<std::u16string> arguments;
        for (int i = 1; i < argc; ++i) arguments.push_back(orvane::NameFromUtf8(argv[i]));
        return orvane::RunCommandProgram(std::move(arguments));
    }
    orvane::KeepFreedMemoryForReuse();
    const orvane::FontConfigPreload fonts;
    QApplication application(argc, argv);
    orvane::SetApplicationIdentity();
    orvane::QtToolkit toolkit;
    return orvane::RunOrvaneConfig(toolkit);
}
