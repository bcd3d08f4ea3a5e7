// What the probes that scripts/check-packages.sh loads into the packaged program share: printing
// a line the script reads, finding the main window once it is on the screen, and looking at the
// program at a steady pace from its first event loop on.
#pragma once

#include <QString>
#include <QWidget>

namespace orvane::probe {

// One line on standard output, at once.
void Print(const QString& line);

// The main window when it is shown and on the screen, else nullptr.
QWidget* ShownMainWindow();

// Calls `look` every 50 ms once the program's first event loop runs. For the probe's startup
// function, which runs inside QApplication's constructor.
void LookEvery50Milliseconds(void (*look)());

}  // namespace orvane::probe
