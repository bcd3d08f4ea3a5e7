// Ending the process at once, as Save and Cancel do.
#pragma once

namespace orvane {

// The program's exit statuses: done, and failed (the store or a file could not be used, a check
// failed). The command line adds a third for a command it could not make sense of.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;

class ProcessControl {
  public:
    virtual ~ProcessControl() = default;

    // Ends the process now with `exitStatus` (kExitDone, or kExitFailed when it ends without
    // doing what it was started for): no further window event runs. Never returns; a test
    // stand-in throws instead.
    [[noreturn]] virtual void EndProcess(int exitStatus) = 0;
};

}  // namespace orvane
