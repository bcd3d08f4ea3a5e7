// Runs the scenario driver (the real Linux program worked from a script) as a child process and
// collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace orvane::testing {

struct ScenarioRun {
    int exitCode = -1;  // 128 + the signal when the run was killed; -1 when it could not start
    std::vector<std::string> lines;
};

// Runs `program` (the driver, or a copy of it) in this process's environment with the commands
// of `script`; an element may hold several, one per line. A run still going after 90 seconds is
// killed.
ScenarioRun RunScenario(const std::string& program, const std::vector<std::string>& script);

}  // namespace orvane::testing
