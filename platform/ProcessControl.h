// Ending the process at once, as Save and Cancel do.
#pragma once

namespace orvane {

class ProcessControl {
  public:
    virtual ~ProcessControl() = default;

    // Ends the process now: no further window event runs. Never returns; a test stand-in
    // throws instead.
    [[noreturn]] virtual void EndProcess() = 0;
};

}  // namespace orvane
