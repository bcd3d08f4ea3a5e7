// Drives a running Orvane_Config.exe from outside, as a person would: finds its windows by
// process, types into boxes, clicks buttons, selects list items and answers message boxes.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/AccountRows.h"

namespace orvane::testing {

using namespace std::chrono_literals;

// Wine on a busy machine can take seconds for what Windows does at once; waits poll until this.
inline constexpr std::chrono::milliseconds kPatience = 60s;

// Polls `done` until it holds or `patience` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience);

// The program under test, as built beside this test (a Windows path).
std::wstring ProgramPath();
// A stand-in browser that logs each address it is given to the file ORVANE_URL_LOG names.
std::wstring UrlRecorderPath();

// What a message box shows.
struct MessageBoxSeen {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::wstring title;
    std::wstring text;
    bool hasOk = false;
    bool hasYes = false;
    bool hasNo = false;
    bool hasCancel = false;
    int defaultButton = 0;  // the id of the button marked as the default one
};

class ProgramDriver {
  public:
    ProgramDriver() = default;
    ~ProgramDriver();  // ends the program if a test left it running
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // Variables the started program sees on top of (or instead of) this process's own.
    using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

    // Starts the program; false when it could not be started.
    bool Start(const std::wstring& path = ProgramPath(), const Environment& changes = {});
    DWORD ProcessId() const { return process_.dwProcessId; }
    HANDLE Process() const { return process_.hProcess; }

    // The program's visible top-level window of this class and caption, once it shows.
    HWND WaitForWindow(std::wstring_view className, std::wstring_view caption,
                       std::chrono::milliseconds patience = kPatience);
    HWND FindWindowNow(std::wstring_view className, std::wstring_view caption) const;
    HWND WaitForMainWindow() { return WaitForWindow(kFormClass, kMainCaption); }
    HWND WaitForDialog() { return WaitForWindow(kFormClass, kDialogCaption); }

    // The program's visible message box, once one shows; nullopt if none did in time.
    std::optional<MessageBoxSeen> WaitForMessageBox(std::chrono::milliseconds patience = kPatience);
    std::optional<MessageBoxSeen> MessageBoxNow() const;
    // Presses one of a box's buttons (IDOK, IDYES, IDNO) and waits until the box has gone.
    bool Answer(const MessageBoxSeen& box, int button);

    // Exit code once the program has ended; nullopt if it still runs after `patience`.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds patience = kPatience);

    // The program's window with the keyboard focus, and its active window.
    HWND FocusedWindow() const;
    HWND ActiveWindow() const;

    // Every top-level window the program has, visible or not.
    std::vector<HWND> TopLevelWindows() const;

    // Whether the program has this DLL (a file name such as L"shell32.dll") loaded now.
    bool HasLoaded(std::wstring_view library) const;

    static constexpr std::wstring_view kFormClass = L"OrvaneConfigForm";
    static constexpr std::wstring_view kMainCaption = L"Orvane - Autologins";
    static constexpr std::wstring_view kDialogCaption = L"Orvane - Add/Modify Account";

  private:
    PROCESS_INFORMATION process_{};
};

// Controls, addressed by the names the windows give them.
HWND Control(HWND form, std::string_view name);
std::wstring TextOf(HWND window);
// Replaces a box's text, as typing would.
void Type(HWND form, std::string_view box, const std::wstring& text);
// Clicks a button without waiting for what it does (it may open something modal).
void Click(HWND form, std::string_view button);
bool IsEnabled(HWND form, std::string_view control);
std::vector<std::wstring> ListItems(HWND form);
int ListSelection(HWND form);
// Clicks the list item with this text in the middle, as a mouse would; false if not listed.
bool SelectItem(HWND form, const std::wstring& item);

// HKCU\Software\Orvane, the settings key of the program.
namespace settings {
// Removes the program's keys (current and legacy) under the current user.
void Reset();
std::optional<std::vector<BYTE>> ReadBinary(const wchar_t* name);
std::optional<DWORD> ReadDword(const wchar_t* name);
// The accounts held in Data, decrypted and parsed, in stored order; nullopt when Data holds no
// account text.
using Account = AccountRow;
std::optional<std::vector<Account>> StoredAccounts();
// Stores accounts as an earlier run of the program would have saved them.
void WriteAccounts(const std::vector<Account>& accounts);
}  // namespace settings

}  // namespace orvane::testing
