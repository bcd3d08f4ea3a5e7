// The Win32 forms toolkit: windows, modal loops, message boxes, the browser and process end.
#include "app/win32/Win32Toolkit.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "app/win32/Win32FolderChooser.h"
#include "platform/windows/ShellApartment.h"
#include "platform/windows/SystemLibrary.h"
#include "platform/windows/WideText.h"

namespace orvane::win32 {

Win32Toolkit::Win32Toolkit(HINSTANCE instance) {
    // Loads common controls 6, which the manifest asks for, so the controls get visual styles.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    look_.instance = instance;
    Win32Form::RegisterWindowClass(instance);
}

Win32Toolkit::~Win32Toolkit() = default;

int Win32Toolkit::RunMainForm(const FormDescription& description, FormHandler& handler) {
    Win32Form form(description, handler, nullptr, look_);
    if (!form.Handle()) return 1;
    Open(form);
    // Load runs while the window is still hidden, so its message boxes come first.
    handler.Load(form);
    if (!form.Finished()) {
        form.Show(SW_SHOWDEFAULT);
        RunUntilFinished(form);
    }
    Forget(form);
    // Before the main window, which would take it along.
    retired_.reset();
    return 0;
}

void Win32Toolkit::ShowModal(const FormDescription& description, FormHandler& handler,
                             Form& owner) {
    auto* ownerForm = dynamic_cast<Win32Form*>(&owner);
    HWND ownerWindow = ownerForm ? ownerForm->Handle() : nullptr;
    ApplyDeferredChanges();
    retired_.reset();
    auto form = std::make_unique<Win32Form>(description, handler, ownerWindow, look_);
    if (!form->Handle()) return;
    Open(*form);
    handler.Load(*form);
    if (!form->Finished()) {
        const bool ownerWasEnabled = ownerWindow && !EnableWindow(ownerWindow, FALSE);
        form->Show(SW_SHOW);
        RunUntilFinished(*form);
        // Enabled again before the dialog goes, so that Windows hands activation back to the
        // owner rather than to another program.
        if (ownerWasEnabled) EnableWindow(ownerWindow, TRUE);
    }
    Forget(*form);
    // Hidden now, destroyed once the owner's messages are done (RunUntilFinished): under Wine,
    // destroying a dialog and its controls takes some 130 round trips to the server, which the
    // owner's work after the dialog, such as showing its list again, need not wait for. The
    // form is finished, so nothing it still receives reaches the handler.
    ShowWindow(form->Handle(), SW_HIDE);
    retired_ = std::move(form);
    if (ownerWindow && IsWindow(ownerWindow)) SetActiveWindow(ownerWindow);
}

void Win32Toolkit::RunUntilFinished(Win32Form& form) {
    MSG message{};
    while (!form.Finished()) {
        // Nothing queued, not even a paint: an idle moment, for the last dialog's teardown and
        // the work left for the first one.
        if ((retired_ || firstIdle_) && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            retired_.reset();
            if (firstIdle_) {
                const std::function<void()> work = std::move(firstIdle_);
                firstIdle_ = nullptr;
                work();
            }
            continue;
        }
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // Handed on, so that every enclosing loop ends too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // The dialog manager: Tab and Shift+Tab move between the controls, Alt with an access
        // key presses its button or moves to the box its label names, and Enter and Esc reach
        // the window as IDOK and IDCANCEL (Win32Form::OnCommand).
        if (!IsDialogMessageW(form.Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void Win32Toolkit::Open(Win32Form& form) {
    form.onSessionEnd = [this] { EndSession(); };
    open_.push_back(&form);
}

void Win32Toolkit::Forget(Win32Form& form) {
    open_.erase(std::remove(open_.begin(), open_.end(), &form), open_.end());
}

void Win32Toolkit::EndSession() {
    for (Win32Form* form : open_) form->Finish();
}

void Win32Toolkit::ApplyDeferredChanges() {
    for (Win32Form* form : open_) form->ApplyDeferredChanges();
}

HWND Win32Toolkit::MessageOwner() const {
    for (auto form = open_.rbegin(); form != open_.rend(); ++form) {
        HWND window = (*form)->Handle();
        if (window && IsWindowVisible(window)) return window;
    }
    return nullptr;
}

MessageAnswer Win32Toolkit::ShowMessage(const std::u16string& text, MessageIcon icon,
                                        MessageButtons buttons, const std::u16string& title) {
    UINT flags = MB_OK;
    if (buttons == MessageButtons::YesNo) flags = MB_YESNO | MB_DEFBUTTON1;
    if (buttons == MessageButtons::YesNoDefaultNo) flags = MB_YESNO | MB_DEFBUTTON2;
    if (buttons == MessageButtons::YesNoCancelDefaultCancel) flags = MB_YESNOCANCEL | MB_DEFBUTTON3;
    switch (icon) {
        case MessageIcon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case MessageIcon::Warning:
            flags |= MB_ICONEXCLAMATION;
            break;
        case MessageIcon::Question:
            flags |= MB_ICONQUESTION;
            break;
    }
    ApplyDeferredChanges();
    switch (MessageBoxW(MessageOwner(), Wide(text), Wide(title), flags)) {
        case IDYES:
            return MessageAnswer::Yes;
        case IDOK:
            return MessageAnswer::Ok;
        case IDNO:
            return MessageAnswer::No;
        case IDCANCEL:
            // Esc and the close box, where the box has Cancel.
            return buttons == MessageButtons::YesNoCancelDefaultCancel ? MessageAnswer::Cancel
                                                                       : MessageAnswer::No;
        default:
            return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
}

void Win32Toolkit::OpenWebPage(Form& owner, const std::u16string& address) {
    // The shell is loaded on the first click: most runs never open the page.
    static const auto shellExecute =
        SystemFunction<decltype(&::ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
    if (shellExecute == nullptr) return;
    EnterShellApartment();
    auto* ownerForm = dynamic_cast<Win32Form*>(&owner);
    shellExecute(ownerForm ? ownerForm->Handle() : nullptr, L"open", Wide(address), nullptr,
                 nullptr, SW_SHOW);
}

ChosenFolder Win32Toolkit::ChooseFolder(const std::u16string& title, const std::u16string& start) {
    ApplyDeferredChanges();
    return ChooseFolderWithShell(MessageOwner(), title, start);
}

void Win32Toolkit::EndProcess(int exitStatus) { ExitProcess(static_cast<UINT>(exitStatus)); }

}  // namespace orvane::win32
