// The command line's start on each platform: the console, the store and the files it works with.
#pragma once

namespace orvane {

// Runs the command that `argv` names (argv[0] the program) and returns the exit status. Never
// touches the display.
int RunCommandProgram(int argc, char** argv);

}  // namespace orvane
