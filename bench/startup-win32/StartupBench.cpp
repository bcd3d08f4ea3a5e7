// Start-up time of Orvane_Config.exe beside a minimal Win32 window program, measured the same
// way in the same run: from CreateProcess until the main window is visible, and until the
// program first waits for input (WaitForInputIdle).
//
//   startup_win32_bench.exe [rounds]       (default 20; run it through bench/startup-win32/run.sh)
//
// Orvane_Config starts over three saved accounts, so no message comes before its window.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/ControlIds.h"
#include "crypto/mdlAES.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring WindowsPath(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.front() == '/') result = "Z:" + result;  // Wine's root drive
    std::replace(result.begin(), result.end(), '/', '\\');
    return {result.begin(), result.end()};
}

struct Program {
    const char* name;
    std::wstring path;
    const wchar_t* caption;
};

struct Round {
    double shownMs;
    double idleMs;
};

struct WindowSearch {
    DWORD processId;
    const wchar_t* caption;
    HWND found;
};

HWND VisibleWindow(DWORD processId, const wchar_t* caption) {
    WindowSearch search{processId, caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<WindowSearch*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t text[64] = {};
            if (owner == s.processId && IsWindowVisible(window) &&
                GetWindowTextW(window, text, 64) > 0 && std::wstring_view(text) == s.caption) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// One start: times to the visible window and to input idle, then the program is closed the way
// its user would (Cancel for Orvane_Config, the close box for the yardstick).
bool Measure(const Program& program, Round& round) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + program.path + L"\"";
    const Clock::time_point start = Clock::now();
    if (!CreateProcessW(program.path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "cannot start %s\n", program.name);
        return false;
    }
    HWND window = nullptr;
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    while (!(window = VisibleWindow(process.dwProcessId, program.caption)) &&
           Clock::now() < deadline) {
        Sleep(1);
    }
    const Clock::time_point shown = Clock::now();
    const DWORD idle = WaitForInputIdle(process.hProcess, 60000);
    const Clock::time_point ready = Clock::now();
    round = {Milliseconds(shown - start), Milliseconds(ready - start)};

    if (HWND cancel =
            window ? GetDlgItem(window, orvane::win32::ControlId("cmdCancel")) : nullptr) {
        PostMessageW(cancel, BM_CLICK, 0, 0);
    } else if (window) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!window || idle != 0) {
        std::fprintf(stderr, "%s: %s\n", program.name, window ? "never idle" : "no window");
        return false;
    }
    return true;
}

void StoreAccounts() {
    using namespace orvane;
    ResetAccountTable();
    AppendAccount(u"skype.anna", u"a");
    AppendAccount(u"bob_1984", u"b");
    AppendAccount(u"Carla.M", u"c");
    const ByteArray data = EncryptText(BuildAccountText(), GetPassPhrase());
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kSettingsKey), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExW(key, L"Data", 0, REG_BINARY, data->data(), static_cast<DWORD>(data->size()));
    const DWORD moved = 1;
    RegSetValueExW(key, L"VC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&moved), sizeof moved);
    RegCloseKey(key);
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void Report(const char* name, const char* what, const std::vector<double>& values) {
    std::printf("%-16s %-14s median %7.1f ms   min %7.1f   p90 %7.1f   max %7.1f\n", name, what,
                Percentile(values, 0.5), Percentile(values, 0.0), Percentile(values, 0.9),
                Percentile(values, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const Program programs[] = {
        {"Orvane_Config", WindowsPath(ORVANE_CONFIG_EXE), L"Orvane - Autologins"},
        {"minimal window", WindowsPath(MINIMAL_WINDOW_EXE), L"Minimal Window"},
    };
    StoreAccounts();

    // One start of each first, unmeasured: the files come into the page cache.
    Round round{};
    for (const Program& program : programs) {
        if (!Measure(program, round)) return 1;
    }
    std::vector<double> shown[2];
    std::vector<double> idle[2];
    for (int i = 0; i < rounds; ++i) {
        // Alternating, so that both meet the same background load.
        for (int p = 0; p < 2; ++p) {
            const int which = (i % 2 == 0) ? p : 1 - p;
            if (!Measure(programs[which], round)) return 1;
            shown[which].push_back(round.shownMs);
            idle[which].push_back(round.idleMs);
        }
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(orvane::kSettingsKey));

    std::printf("%d starts of each, from CreateProcess:\n", rounds);
    for (int p = 0; p < 2; ++p) {
        Report(programs[p].name, "window shown", shown[p]);
        Report(programs[p].name, "input idle", idle[p]);
    }
    std::printf("Orvane_Config minus minimal window (medians): shown %+.1f ms, idle %+.1f ms\n",
                Percentile(shown[0], 0.5) - Percentile(shown[1], 0.5),
                Percentile(idle[0], 0.5) - Percentile(idle[1], 0.5));
    return 0;
}
