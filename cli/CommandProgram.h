// The command line's start on each platform: the console, the store and the files it works with.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// Runs the command that `arguments` name (those after the program's name, as the user typed
// them: each program's `main` reads them in its platform's way) and returns the exit status.
// Never touches the display.
int RunCommandProgram(std::vector<std::u16string> arguments);

}  // namespace orvane
