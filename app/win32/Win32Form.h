// A window and its controls made with the Win32 API from a FormDescription.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/FormLayout.h"
#include "app/Toolkit.h"
#include "app/win32/Win32Accessible.h"
#include "app/win32/Win32Art.h"
#include "app/win32/Win32ListBox.h"

namespace orvane::win32 {

// What every window shares: made once by the toolkit, which outlives its windows.
struct SharedLook {
    HINSTANCE instance = nullptr;
    BannerArt banner;
};

inline constexpr wchar_t kFormClassName[] = L"OrvaneConfigForm";

// Sent to a window with a control's id, it answers with the extent in pixels of what the
// control shows, measured in the program: its caption in the control's font, or the banner as
// drawn. MAKELRESULT(width, height); 0 for a control it does not know. For tools and tests
// outside the process, where the control's font cannot be reached. Only the captions of the
// forms' data are measured, never what the user typed: any program may send this.
inline constexpr wchar_t kContentExtentMessage[] = L"OrvaneConfig.ContentExtent";

class Win32Form final : public Form {
  public:
    // Makes the window hidden, with all its controls, laid out for the DPI it is drawn at. `owner`
    // is null for the main window; a window with an owner is made centred over it.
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

    void Show(int showCommand);

    std::u16string Text(std::string_view control) override;
    void SetText(std::string_view control, const std::u16string& text) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    void ListClear(std::string_view list) override;
    void ListShow(std::string_view list, const ListSource& source) override;
    int ListCount(std::string_view list) override;
    std::u16string ListItem(std::string_view list, int index) override;
    int ListFind(std::string_view list, const std::u16string& text) override;
    int ListSelectedIndex(std::string_view list) override;
    void ListSelect(std::string_view list, int index) override;
    void Close() override;
    void Focus(std::string_view control) override;

    // Set by the toolkit: run once Windows has said that the session ends.
    std::function<void()> onSessionEnd;

    // Carries out what was held back while a message was being handled: the enabled states that
    // SetEnabled noted, and the lists' drawing; the toolkit calls it before a dialog or message
    // box takes the input.
    void ApplyDeferredChanges();

  private:
    // Counts the messages of this form being handled, one inside another; once the outermost is
    // done, what was held back meanwhile is carried out.
    class Handling {
      public:
        explicit Handling(Win32Form& form) : form_(form) { ++form_.handling_; }
        ~Handling() {
            if (--form_.handling_ == 0) form_.ApplyDeferredChanges();
        }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

      private:
        Win32Form& form_;
    };

    struct Control {
        const ControlDescription* description;
        HWND window;
        WNDPROC original;  // the control's own procedure, behind ControlProc; null for a label
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The list's and the banner's own messages, seen before the control handles them.
    static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
    // True when the message was handled, with `result` its answer.
    bool HandleControlMessage(const Control& control, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) noexcept;
    AccessibleFacts FactsOf(const ControlDescription& control) const;
    // noexcept: an exception must not cross the system's frames; it ends the process instead.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void CreateControls();
    // Lays the window out again at `dpi`, with fonts and icons made for it, in `frame` when
    // given (screen pixels) or where it is.
    void ApplyDpi(int dpi, const RECT* frame);
    // Sizes the window so that its client area is what the twips give at its DPI, in `frame`
    // when given (screen pixels) or where it is.
    void FitFrame(const RECT* frame);
    // The window's outer size for the client area its twips give at its DPI.
    PixelSize OuterSize() const;
    void MakeFontAndIcons();
    LRESULT ContentExtent(int id) const;
    void OnCommand(int id, HWND from, int code);
    void RestoreFocus();
    HWND FirstTabStop() const;
    const Control* FindControl(std::string_view name) const;  // null for a name the form lacks
    const Control* FindControl(HWND window) const;            // null for no control of the form
    // The control's window; null for a name the form lacks, and for a control of a kind that the
    // text or the list calls do not take (Toolkit.h).
    HWND ControlWindow(std::string_view name) const;
    HWND TextWindow(std::string_view name) const;
    // The list box of that window or name; null for none, or a control of another kind.
    Win32ListBox* ListOf(HWND window);
    Win32ListBox* List(std::string_view name);

    const FormDescription& description_;
    FormHandler& handler_;
    const SharedLook& look_;
    int dpi_ = kBaseDpi;
    HFONT font_ = nullptr;
    HICON smallIcon_ = nullptr;
    HICON bigIcon_ = nullptr;
    HWND window_ = nullptr;
    HWND savedFocus_ = nullptr;
    bool finished_ = false;
    bool userClose_ = false;  // the user's close command is being carried out
    int handling_ = 0;        // see Handling
    std::vector<std::pair<HWND, bool>> pendingEnabled_;  // each control's last state asked for
    std::vector<Control> controls_;
    std::vector<Win32ListBox> lists_;  // what each list box shows
};

}  // namespace orvane::win32
