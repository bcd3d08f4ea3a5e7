// Runs the scenario driver (the real Linux program worked from a script) as a child process and
// collects what it prints.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace orvane::testing {

struct ScenarioRun {
    int exitCode = -1;  // 128 + the signal when the run was killed; -1 when it could not start
    std::vector<std::string> lines;
};

// A run going on beside the test, for scenarios with more than one copy of the program.
class ScenarioProcess {
  public:
    // Starts `program` (the driver, or a copy of it) in this process's environment with the
    // commands of `script`; an element may hold several, one per line.
    ScenarioProcess(const std::string& program, const std::vector<std::string>& script);
    ~ScenarioProcess();  // kills a run still going
    ScenarioProcess(const ScenarioProcess&) = delete;
    ScenarioProcess& operator=(const ScenarioProcess&) = delete;

    pid_t Pid() const { return child_; }

    // Reads what the run prints until it prints `line`: true then, false when the run ends or
    // 30 seconds pass first.
    bool WaitForLine(const std::string& line);

    // Whether the run has ended; its end is still there for Finish to collect.
    bool HasEnded() const;

    // Waits for the run to end, killing it if it still runs 90 seconds later, and returns all
    // it printed.
    ScenarioRun Finish();

  private:
    // Reads what is there within `milliseconds`; false at the end of the output.
    bool ReadSome(int milliseconds);

    pid_t child_ = -1;
    int output_ = -1;
    std::string text_;
    std::size_t seen_ = 0;  // lines of text_ WaitForLine has looked at
};

// For as long as it lives, the runs this process starts keep their per-store lock and socket in
// a folder of the test's own (XDG_RUNTIME_DIR), removed with it, rather than in the user's.
class RuntimeFolder {
  public:
    RuntimeFolder();
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

  private:
    TempFolder folder_;
};

// Runs a script to its end. A run still going after 90 seconds is killed.
ScenarioRun RunScenario(const std::string& program, const std::vector<std::string>& script);

}  // namespace orvane::testing
