// What a link-safe copy or deletion tells its caller: the entries left out and the first
// failure. It shows nothing: the export names those entries in one warning of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/FileSystemApi.h"

namespace orvane {

// What a copy onto its own source, or into a folder of it, fails with: the shell's own code for
// it (DE_DESTSUBTREE), so that the walk and the shell answer alike.
inline constexpr DWORD kDestinationInSource = 0x76;

class OperationReport {
  public:
    // `leftOut` may be nullptr.
    explicit OperationReport(std::vector<LeftOutItem>* leftOut) : leftOut_(leftOut) {}

    // 0 when nothing was passed over, else the system's error code for the first entry.
    std::int32_t result() const { return static_cast<std::int32_t>(firstError_); }

    // Names `shown` as a link left out; false, so that callers can return it.
    bool LeaveLink(const std::u16string& shown) {
        Note(shown, LeftOutItem::Reason::Link, ERROR_CANT_ACCESS_FILE);
        return false;
    }

    // Names `shown` as failed with `error`; false, so that callers can return it.
    bool Fail(const std::u16string& shown, DWORD error) {
        Note(shown, LeftOutItem::Reason::Failed,
             error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
        return false;
    }

  private:
    void Note(const std::u16string& shown, LeftOutItem::Reason reason, DWORD error) {
        if (firstError_ == ERROR_SUCCESS) firstError_ = error;
        if (leftOut_ != nullptr) leftOut_->push_back({shown, reason});
    }

    std::vector<LeftOutItem>* leftOut_;
    DWORD firstError_ = ERROR_SUCCESS;
};

}  // namespace orvane
