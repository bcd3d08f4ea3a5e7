// What a copy or deletion tells its caller as it goes: progress, the entries left out and the
// first failure, shown the way the Windows shell shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/FileSystemApi.h"
#include "export/ShellFeedback.h"

namespace orvane {

class OperationReport {
  public:
    enum class Kind { Copy, Delete };

    // `feedback` may be nullptr; `flags` are the operation's (kFofSilent, kFofNoErrorUi);
    // `leftOut` may be nullptr.
    OperationReport(Kind kind, ShellFeedback* feedback, std::uint16_t flags,
                    std::vector<LeftOutItem>* leftOut);

    bool ShowsProgress() const { return showProgress_; }
    // Shows progress towards `total` units, when progress is shown at all.
    void BeginProgress(std::uint64_t total);

    // Counts `units` done; false once the user has stopped the operation.
    bool Advance(std::uint64_t units) {
        if (cancelled_) return false;
        done_ += units;
        if (progressShown_ && !feedback_->ProgressAdvance(done_)) cancelled_ = true;
        return !cancelled_;
    }
    bool Cancelled() const { return cancelled_; }

    // Names `shown` as left out, keeps the first failure's errno and message (`reason`, or the
    // errno's text when empty), and returns false so that callers can return it.
    bool Fail(const std::u16string& shown, int error, const std::u16string& reason = {});
    bool Fail(const std::string& path, int error, const std::u16string& reason = {});
    // The source `from` is fine, but the folder it is to go to is not.
    bool FailTarget(const std::string& from, const std::string& folder, int error);

    // Closes the progress, shows the first failure unless told not to, and returns 0, the first
    // failure's errno, or ECANCELED when the user stopped it.
    std::int32_t Finish();

  private:
    Kind kind_;
    ShellFeedback* feedback_;
    std::vector<LeftOutItem>* leftOut_;
    bool showProgress_;
    bool showErrors_;
    bool progressShown_ = false;
    bool cancelled_ = false;
    std::uint64_t done_ = 0;
    int firstError_ = 0;
    std::u16string firstFailure_;
};

}  // namespace orvane
