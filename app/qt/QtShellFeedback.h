// The Linux program's stand-in for the Windows shell's progress and error windows, on Qt Widgets.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <cstdint>
#include <functional>

#include "export/ShellFeedback.h"

namespace orvane {

// A simple progress window (a bar, a caption and Cancel, no file names) over the program's
// window while a copy runs, and a warning box for a failed copy or deletion. Needs a QApplication
// and is used on its thread.
class QtShellFeedback final : public ShellFeedback {
  public:
    // Names the window the progress and error windows belong to. Qt's own idea of the active
    // window is empty for a moment after a message box closes, which would leave them ownerless.
    using OwnerWindow = std::function<QWidget*()>;

    explicit QtShellFeedback(OwnerWindow ownerWindow = &QApplication::activeWindow)
        : ownerWindow_(std::move(ownerWindow)) {}
    ~QtShellFeedback() override;

    QtShellFeedback(const QtShellFeedback&) = delete;
    QtShellFeedback& operator=(const QtShellFeedback&) = delete;

    void ProgressBegin(const std::u16string& caption, std::uint64_t total) override;
    bool ProgressAdvance(std::uint64_t done) override;
    void ProgressEnd() override;
    void ReportError(const std::u16string& title, const std::u16string& text) override;

    // The progress window while one is open, for tests; nullptr otherwise.
    QProgressDialog* progressWindow() const { return dialog_; }

  private:
    OwnerWindow ownerWindow_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer sinceRedraw_;
    std::uint64_t total_ = 0;
};

}  // namespace orvane
