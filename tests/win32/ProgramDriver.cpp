// Drives a running Orvane_Config.exe from outside, as a person would.
#include "tests/win32/ProgramDriver.h"

#include <oleacc.h>
#include <tlhelp32.h>

#include <algorithm>
#include <thread>

#include "app/win32/ControlIds.h"
#include "crypto/mdlAES.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"

namespace orvane::testing {

namespace {

// Cross-process sends give up after this rather than hang a test on a stuck program.
constexpr UINT kSendTimeoutMs = 30000;

// Returns -1 when the send fails or times out. TextOf treats this as no text, and it equals
// LB_ERR, so ListSelection then reports no selection.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs,
                             &result)) {
        return -1;
    }
    return static_cast<LRESULT>(result);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    // GetClassNameW returns 0 on failure. The clamp keeps the length from ever going negative.
    return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

// Polls every 10 ms. done is checked first, so a condition that already holds returns true at once
// even with zero patience. The result is false only if done still fails after the deadline has
// passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

namespace {
// Each char is widened as it stands, so only ASCII paths convert correctly. Example:
// "/tmp/b/a.exe" becomes "Z:\tmp\b\a.exe", and "C:/b/a.exe" becomes "C:\b\a.exe".
std::wstring WindowsPath(std::string path) {
    // Under Wine the build tree's Unix path is reached through drive Z:.
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return std::wstring(path.begin(), path.end());
}
}  // namespace

std::wstring ProgramPath() { return WindowsPath(ORVANE_CONFIG_EXE); }
std::wstring UrlRecorderPath() { return WindowsPath(ORVANE_URL_RECORDER_EXE); }

ProgramDriver::~ProgramDriver() {
    // Nothing to do when Start never succeeded. A program still running is terminated and waited
    // on for up to 10 s, so it is gone before the next test begins. Both handles from
    // CreateProcessW are then closed.
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

namespace {
// This process's environment with `changes` applied, as a block for CreateProcessW: entries
// stay sorted by name without regard to case, as Windows keeps them.
std::wstring EnvironmentBlock(const ProgramDriver::Environment& changes) {
    std::vector<std::wstring> entries;
    // The block holds NUL-ended entries and ends with an empty entry, which stops the loop.
    if (wchar_t* own = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = own; *entry; entry += wcslen(entry) + 1) {
            entries.emplace_back(entry);
        }
        FreeEnvironmentStringsW(own);
    }
    // Entries for drives' current folders start with "=", which is part of their name.
    const auto nameOf = [](const std::wstring& entry) {
        // The search for '=' starts at position 1, so "=C:=C:\x" gives the name "=C:" and
        // "PATH=..." gives "PATH".
        return entry.substr(0, entry.find(L'=', 1));
    };
    for (const auto& [name, value] : changes) {
        // Finds the first entry whose name is not below the change's name, ignoring case. A
        // matching name is replaced in place; otherwise the new entry goes before that one. For
        // example, HOME lands between ALPHA and PATH, which keeps the order sorted.
        const auto after = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
            return _wcsicmp(nameOf(entry).c_str(), name.c_str()) >= 0;
        });
        if (after != entries.end() && _wcsicmp(nameOf(*after).c_str(), name.c_str()) == 0) {
            *after = name + L"=" + value;
        } else {
            entries.insert(after, name + L"=" + value);
        }
    }
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    // Each entry carries its own NUL, and one more NUL ends the block.
    return block + L'\0';
}
}  // namespace

bool ProgramDriver::Start(const std::wstring& path, const Environment& changes) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The quotes keep a path with spaces in one piece. data() gives the writable buffer that
    // CreateProcessW requires for the command line.
    std::wstring commandLine = L"\"" + path + L"\"";
    std::wstring environment;
    // With no changes a null block is passed, so the child inherits this process's environment. A
    // block that is passed is wide, hence CREATE_UNICODE_ENVIRONMENT. process_ receives the
    // handles and ids that every other method relies on.
    if (!changes.empty()) environment = EnvironmentBlock(changes);
    return CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT,
                          environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                          &process_) != 0;
}

bool ProgramDriver::HasLoaded(std::wstring_view library) const {
    // Takes a module snapshot of the running program and compares module base names ordinally,
    // ignoring case. The result is false if the snapshot cannot be taken.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_.dwProcessId);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &entry); more && !found;
         more = Module32NextW(snapshot, &entry)) {
        found = CompareStringOrdinal(entry.szModule, -1, library.data(),
                                     static_cast<int>(library.size()), TRUE) == CSTR_EQUAL;
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<HWND> ProgramDriver::TopLevelWindows() const {
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search{process_.dwProcessId, {}};
    // EnumWindows visits the top-level windows of every process and keeps those owned by the
    // program. The capture-free lambda converts to the callback pointer, and Search travels
    // through the LPARAM.
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.processId) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProgramDriver::FindWindowNow(std::wstring_view className, std::wstring_view caption) const {
    for (HWND window : TopLevelWindows()) {
        // Only visible windows count, and both class and caption must match exactly. The first
        // match in EnumWindows order is returned.
        if (IsWindowVisible(window) && ClassOf(window) == className && TextOf(window) == caption) {
            return window;
        }
    }
    return nullptr;
}

HWND ProgramDriver::WaitForWindow(std::wstring_view className, std::wstring_view caption,
                                  std::chrono::milliseconds patience) {
    HWND found = nullptr;
    // found is assigned inside the predicate, so the last look is returned: the window, or nullptr
    // on timeout.
    WaitUntil([&] { return (found = FindWindowNow(className, caption)) != nullptr; }, patience);
    return found;
}

std::optional<MessageBoxSeen> ProgramDriver::MessageBoxNow() const {
    for (HWND window : TopLevelWindows()) {
        // Any visible top-level window of the program with the system dialog class is taken as the
        // box, and the first one found wins.
        if (!IsWindowVisible(window) || ClassOf(window) != L"#32770") continue;
        MessageBoxSeen box;
        box.window = window;
        box.owner = GetWindow(window, GW_OWNER);
        box.title = TextOf(window);
        box.text = TextOf(GetDlgItem(window, 0xFFFF));
        box.hasOk = GetDlgItem(window, IDOK) != nullptr;
        box.hasYes = GetDlgItem(window, IDYES) != nullptr;
        box.hasNo = GetDlgItem(window, IDNO) != nullptr;
        box.hasCancel = GetDlgItem(window, IDCANCEL) != nullptr;
        for (const int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
            HWND button = GetDlgItem(window, id);
            if (button &&
                (GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                // The button styled BS_DEFPUSHBUTTON becomes defaultButton. If none is, the field
                // keeps MessageBoxSeen's default.
                box.defaultButton = id;
            }
        }
        return box;
    }
    return std::nullopt;
}

std::optional<MessageBoxSeen> ProgramDriver::WaitForMessageBox(std::chrono::milliseconds patience) {
    std::optional<MessageBoxSeen> box;
    WaitUntil([&] { return (box = MessageBoxNow()).has_value(); }, patience);
    return box;
}

bool ProgramDriver::Answer(const MessageBoxSeen& box, int button) {
    HWND control = GetDlgItem(box.window, button);
    // False when the box has no such button. Otherwise the result tells whether the box window was
    // destroyed in time.
    if (!control) return false;
    // Posted: answering may end the program or open the next box.
    PostMessageW(control, BM_CLICK, 0, 0);
    return WaitUntil([&] { return !IsWindow(box.window); });
}

std::optional<DWORD> ProgramDriver::WaitForExit(std::chrono::milliseconds patience) {
    // nullopt on timeout or a failed wait. Otherwise the program's exit code.
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(patience.count())) !=
        WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

HWND ProgramDriver::FocusedWindow() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Focus and the active window are kept per thread. This reads the thread that CreateProcessW
    // started, so windows of any other thread are not seen.
    return GetGUIThreadInfo(process_.dwThreadId, &info) ? info.hwndFocus : nullptr;
}

HWND ProgramDriver::ActiveWindow() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(process_.dwThreadId, &info) ? info.hwndActive : nullptr;
}

// GetDlgItem with the id from ControlIds. Null when the form has no such child.
HWND Control(HWND form, std::string_view name) { return GetDlgItem(form, win32::ControlId(name)); }

std::wstring TextOf(HWND window) {
    if (!window) return {};
    const LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
    // Asks for the length first and leaves room for the terminator. The text is then cut to the
    // count actually copied, with a failed send (-1) giving an empty string.
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

void Type(HWND form, std::string_view box, const std::wstring& text) {
    // Sent, not posted, so the text is in place when this returns. No keystrokes are simulated.
    Send(Control(form, box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Click(HWND form, std::string_view button) {
    // Posted, so this returns before the program handles the click. A box the click opens cannot
    // block the test, and callers wait for the effect themselves.
    PostMessageW(Control(form, button), BM_CLICK, 0, 0);
}

bool IsEnabled(HWND form, std::string_view control) {
    HWND window = Control(form, control);
    return window && IsWindowEnabled(window);
}

std::vector<std::wstring> ListItems(HWND form) {
    // The list box holds no texts of its own: they are read as a screen reader reads them.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::vector<std::wstring> items;
    IAccessible* object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(Control(form, "lst"), static_cast<DWORD>(OBJID_CLIENT),
                                             IID_IAccessible, reinterpret_cast<void**>(&object))) &&
        object) {
        long children = 0;
        if (FAILED(object->get_accChildCount(&children))) children = 0;
        for (long id = 1; id <= children; ++id) {
            VARIANT child;
            VariantInit(&child);
            child.vt = VT_I4;
            child.lVal = id;
            BSTR text = nullptr;
            // Any result other than S_OK is treated as no name, so an empty string still holds
            // that item's place.
            if (object->get_accName(child, &text) != S_OK) text = nullptr;
            items.emplace_back(text ? std::wstring(text, SysStringLen(text)) : std::wstring());
            SysFreeString(text);
        }
        object->Release();
    }
    CoUninitialize();
    return items;
}

int ListSelection(HWND form) {
    // -1 both when nothing is selected and when the send fails.
    return static_cast<int>(Send(Control(form, "lst"), LB_GETCURSEL, 0, 0));
}

bool SelectItem(HWND form, const std::wstring& item) {
    // Positions in the accessible children match the list's indices, so the first equal item's
    // position is the index to click.
    const std::vector<std::wstring> items = ListItems(form);
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) return false;
    HWND list = Control(form, "lst");
    const auto index = static_cast<WPARAM>(found - items.begin());
    // Scrolled to first, as a person would before clicking it.
    Send(list, LB_SETTOPINDEX, index, 0);
    RECT box{};
    if (Send(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&box)) == LB_ERR) return false;
    // The click is posted at the centre of the item's rectangle, in the list's client coordinates.
    const LPARAM centre = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(list, WM_LBUTTONUP, 0, centre);
    // False if the item is missing, its rectangle cannot be read, or the selection does not reach
    // it in time.
    return WaitUntil([&] { return ListSelection(form) == static_cast<int>(index); });
}

namespace settings {

namespace {
const wchar_t* const kKey = reinterpret_cast<const wchar_t*>(kSettingsKey);

// The first query only learns the size. The result is nullopt if the key or value is missing, the
// type differs, or the second read fails. The data is then cut to the size that the second read
// reports.
std::optional<std::vector<BYTE>> Read(const wchar_t* name, DWORD expectedType) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::vector<BYTE>> value;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == expectedType) {
        std::vector<BYTE> data(size);
        if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            data.resize(size);
            value = std::move(data);
        }
    }
    RegCloseKey(key);
    return value;
}
}  // namespace

// Deletes both keys with everything below them, ignoring errors such as a key that does not exist.
void Reset() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kLegacySettingsKey));
}

std::optional<std::vector<BYTE>> ReadBinary(const wchar_t* name) { return Read(name, REG_BINARY); }

std::optional<DWORD> ReadDword(const wchar_t* name) {
    const auto data = Read(name, REG_DWORD);
    // Accepts only exactly four bytes, copied in the order they are stored.
    if (!data || data->size() != sizeof(DWORD)) return std::nullopt;
    DWORD value = 0;
    std::copy(data->begin(), data->end(), reinterpret_cast<BYTE*>(&value));
    return value;
}

std::optional<std::vector<Account>> StoredAccounts() {
    const auto data = ReadBinary(L"Data");
    if (!data) return std::nullopt;
    // nullopt when there is no Data value at all. Otherwise the stored bytes are decoded by
    // AccountsIn.
    return AccountsIn(Bytes(data->begin(), data->end()));
}

void WriteAccounts(const std::vector<Account>& accounts) {
    // Built through the program's own account table and encryption, so the value matches what the
    // program writes itself. The table is emptied first so accounts from an earlier call do not
    // carry over.
    ResetAccountTable();
    for (const auto& [login, password] : accounts) AppendAccount(login, password);
    const ByteArray data = EncryptText(BuildAccountText(), GetPassPhrase());
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        // If the key cannot be created, nothing is written and no error is reported.
        return;
    }
    RegSetValueExW(key, L"Data", 0, REG_BINARY, data->data(), static_cast<DWORD>(data->size()));
    const DWORD moved = 1;  // the legacy move has run, as after any earlier start
    RegSetValueExW(key, L"VC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&moved), sizeof moved);
    RegCloseKey(key);
}

}  // namespace settings

}  // namespace orvane::testing
