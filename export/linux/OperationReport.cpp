// Progress and failures of a copy or deletion, with the shell's captions and messages.
#include "export/linux/OperationReport.h"

#include <cerrno>
#include <system_error>

#include "platform/Utf8.h"

namespace orvane {

namespace {

constexpr char16_t kCopyErrorTitle[] = u"Error Copying File or Folder";
constexpr char16_t kDeleteErrorTitle[] = u"Error Deleting File or Folder";

}  // namespace

OperationReport::OperationReport(Kind kind, ShellFeedback* feedback, std::uint16_t flags,
                                 std::vector<LeftOutItem>* leftOut)
    : kind_(kind),
      feedback_(feedback),
      leftOut_(leftOut),
      showProgress_(feedback != nullptr && (flags & kFofSilent) == 0),
      showErrors_(feedback != nullptr && (flags & kFofNoErrorUi) == 0) {}

void OperationReport::BeginProgress(std::uint64_t total) {
    if (!showProgress_) return;
    feedback_->ProgressBegin(kind_ == Kind::Copy ? u"Copying..." : u"Deleting...", total);
    progressShown_ = true;
}

bool OperationReport::Fail(const std::u16string& shown, int error, const std::u16string& reason) {
    if (leftOut_ != nullptr) leftOut_->push_back({shown, LeftOutItem::Reason::Failed});
    if (firstError_ == 0) {
        firstError_ = error != 0 ? error : EIO;
        firstFailure_ =
            (kind_ == Kind::Copy ? u"Cannot copy '" : u"Cannot delete '") + shown + u"': " +
            (reason.empty() ? NameFromUtf8(std::generic_category().message(firstError_)) + u"."
                            : reason);
    }
    return false;
}

bool OperationReport::Fail(const std::string& path, int error, const std::u16string& reason) {
    return Fail(NameFromUtf8(path), error, reason);
}

bool OperationReport::FailTarget(const std::string& from, const std::string& folder, int error) {
    return Fail(from, error,
                u"The target folder '" + NameFromUtf8(folder) + u"' cannot be used: " +
                    NameFromUtf8(std::generic_category().message(error)) + u".");
}

std::int32_t OperationReport::Finish() {
    if (progressShown_) feedback_->ProgressEnd();
    if (cancelled_) return ECANCELED;
    if (firstError_ != 0 && showErrors_) {
        feedback_->ReportError(kind_ == Kind::Copy ? kCopyErrorTitle : kDeleteErrorTitle,
                               firstFailure_);
    }
    return firstError_;
}

}  // namespace orvane
