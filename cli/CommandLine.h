// The command line of both programs: parsing, help, version and exit statuses.
#pragma once

#include <string>
#include <vector>

#include "cli/Commands.h"

namespace orvane {

// The usage fault's exit status; kExitDone and kExitFailed (platform/ProcessControl.h) are the
// others.
inline constexpr int kExitUsage = 2;

// Runs the command that `arguments` (the program's name left out) names and returns the exit
// status. A usage fault writes one line that says what is wrong and one that points to --help.
int RunCommandLine(const std::vector<std::u16string>& arguments, CommandServices& services);

}  // namespace orvane
