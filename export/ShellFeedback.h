// What stands in for the Windows shell's progress and error windows where there is no shell.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Called by a file-operation backend that carries out copies and deletions itself, on the
// thread that asked for them. A progress run is Begin, any number of Advance, then End, and
// happens only when the operation's flags ask for a progress window; ReportError is called for a
// failure only when the flags leave the error window on.
class ShellFeedback {
  public:
    virtual ~ShellFeedback() = default;

    // An operation of `total` units of work starts (one unit per byte and one per entry);
    // `caption` says what it does ("Copying...", "Deleting...") without naming files.
    virtual void ProgressBegin(const std::u16string& caption, std::uint64_t total) = 0;

    // `done` units of the total are done. Returns false when the user asked to stop.
    virtual bool ProgressAdvance(std::uint64_t done) = 0;

    virtual void ProgressEnd() = 0;

    // A copy or deletion failed; shows `text` in a window titled `title` and waits until the
    // user has seen it.
    virtual void ReportError(const std::u16string& title, const std::u16string& text) = 0;
};

}  // namespace orvane
