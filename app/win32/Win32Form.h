// A window and its controls made with the Win32 API from a FormDescription.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Toolkit.h"

namespace orvane::win32 {

// What every window shares: made once by the toolkit, which outlives its windows.
struct SharedLook {
    HINSTANCE instance = nullptr;
    HFONT font = nullptr;
    HICON smallIcon = nullptr;
    HICON bigIcon = nullptr;
    HBITMAP banner = nullptr;  // may be null; the picture box is then left blank
};

inline constexpr wchar_t kFormClassName[] = L"OrvaneConfigForm";

class Win32Form final : public Form {
  public:
    // Makes the window hidden, with all its controls. `owner` is null for the main window.
    Win32Form(const FormDescription& description, FormHandler& handler, HWND owner,
              const SharedLook& look);
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    // Registers the windows' class; the toolkit calls it once, before the first window.
    static bool RegisterWindowClass(HINSTANCE instance);

    HWND Handle() const { return window_; }

    // True once the window is to go: Close was called or a closing request was granted. The
    // loop that runs the window then ends and its owner destroys it.
    bool Finished() const { return finished_; }

    // The session ends: the window goes without its handlers being asked anything more.
    void Finish();

    void CentreOver(HWND owner);
    void Show(int showCommand);

    std::u16string Text(std::string_view control) override;
    void SetText(std::string_view control, const std::u16string& text) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    bool IsEnabled(std::string_view control) override;
    void ListClear(std::string_view list) override;
    void ListAddItems(std::string_view list, const std::vector<std::u16string>& items) override;
    int ListCount(std::string_view list) override;
    std::u16string ListItem(std::string_view list, int index) override;
    int ListSelectedIndex(std::string_view list) override;
    void ListSelect(std::string_view list, int index) override;
    void Close() override;

    // Set by the toolkit: run once Windows has said that the session ends.
    std::function<void()> onSessionEnd;

  private:
    struct Control {
        const ControlDescription* description;
        HWND window;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // noexcept: an exception must not cross the system's frames; it ends the process instead.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void CreateControls();
    void OnCommand(int id, HWND from, int code);
    void DrawBanner(const DRAWITEMSTRUCT& item) const;
    void RestoreFocus();
    HWND FirstTabStop() const;
    HWND ControlWindow(std::string_view name) const;
    int Pixels(int twips) const;

    const FormDescription& description_;
    FormHandler& handler_;
    const SharedLook& look_;
    int dpi_ = 96;
    HWND window_ = nullptr;
    HWND savedFocus_ = nullptr;
    bool finished_ = false;
    bool userClose_ = false;  // the user's close command is being carried out
    std::vector<Control> controls_;
};

}  // namespace orvane::win32
