// The Win32 forms toolkit: windows, modal loops, message boxes, the browser and process end.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/Toolkit.h"
#include "app/win32/Win32Form.h"

namespace orvane::win32 {

class Win32Toolkit final : public Toolkit {
  public:
    explicit Win32Toolkit(HINSTANCE instance);
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    int RunMainForm(const FormDescription& description, FormHandler& handler) override;
    void ShowModal(const FormDescription& description, FormHandler& handler, Form& owner) override;
    void OpenWebPage(Form& owner, const std::u16string& address) override;
    MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon, MessageButtons buttons,
                              const std::u16string& title) override;
    // The shell's folder picker over the topmost window.
    ChosenFolder ChooseFolder(const std::u16string& title, const std::u16string& start) override;
    [[noreturn]] void EndProcess(int exitStatus) override;

    // Runs `work` once, the first time the program waits for input with nothing left to do: after
    // the main window's first paint. For what the start does not need before it.
    void RunWhenFirstIdle(std::function<void()> work) { firstIdle_ = std::move(work); }

  private:
    // Runs the messages of every window until `form` is finished; Tab moves between its
    // controls.
    void RunUntilFinished(Win32Form& form);
    // What each open window held back while a message was being handled (its buttons' states,
    // its lists' drawing), shown before a dialog, message box or folder picker takes the input.
    void ApplyDeferredChanges();
    void Open(Win32Form& form);
    void Forget(Win32Form& form);
    void EndSession();
    // The window a message box belongs to: the program's topmost visible one, if any.
    HWND MessageOwner() const;

    SharedLook look_;
    std::vector<Win32Form*> open_;        // open windows, the main window first
    std::unique_ptr<Win32Form> retired_;  // the last dialog, hidden, until the next idle moment
    std::function<void()> firstIdle_;
};

}  // namespace orvane::win32
