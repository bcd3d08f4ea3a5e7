// Start-up time of Orvane_Config.exe beside a minimal Win32 window program and the same window
// with common controls 6, measured the same way in the same run: from CreateProcess until the
// main window is visible, and until the program first waits for input (WaitForInputIdle).
//
//   startup_win32_bench.exe [rounds] [accounts]   (default 20 rounds over three accounts; run it
//                                                  through bench/startup-win32/run.sh)
//
// Orvane_Config starts over the saved accounts, so no message comes before its window. With more
// than three, each start also times a Delete, which refills the list: from the click until the
// program has handled it.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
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
    double deleteMs;  // 0 when not measured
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

// Selects the item in the middle of the list as the user's click would report it, then clicks
// Delete; the click returns once the program has handled it. -1 when the list did not shrink.
double TimeDelete(HWND window) {
    using orvane::win32::ControlId;
    HWND list = GetDlgItem(window, ControlId("lst"));
    HWND remove = GetDlgItem(window, ControlId("cmdDelete"));
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(count / 2), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(ControlId("lst"), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    const Clock::time_point start = Clock::now();
    SendMessageW(remove, BM_CLICK, 0, 0);
    const double ms = Milliseconds(Clock::now() - start);
    return SendMessageW(list, LB_GETCOUNT, 0, 0) == count - 1 ? ms : -1;
}

// One start: times to the visible window and to input idle (and a Delete when `timeDelete`),
// then the program is closed the way its user would (Cancel for Orvane_Config, the close box for
// the yardstick).
bool Measure(const Program& program, Round& round, bool timeDelete = false) {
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
    round = {Milliseconds(shown - start), Milliseconds(ready - start), 0};
    if (timeDelete && window && idle == 0) {
        round.deleteMs = TimeDelete(window);
        if (round.deleteMs < 0) std::fprintf(stderr, "%s: Delete did not refill\n", program.name);
    }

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

void StoreAccounts(int count) {
    using namespace orvane;
    ResetAccountTable();
    if (count == 3) {
        AppendAccount(u"skype.anna", u"a");
        AppendAccount(u"bob_1984", u"b");
        AppendAccount(u"Carla.M", u"c");
    } else {
        // An order unlike the list's: numbers shuffled, every third in capitals.
        std::vector<int> numbers(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = i;
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(20240603));
        for (const int n : numbers) {
            const std::string login =
                (n % 3 == 0 ? "Skype.User." : "skype.user.") + std::to_string(n);
            AppendAccount(std::u16string(login.begin(), login.end()), u"password");
        }
    }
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
    std::printf("%-18s %-13s median %7.1f ms   min %7.1f   p90 %7.1f   max %7.1f\n", name, what,
                Percentile(values, 0.5), Percentile(values, 0.0), Percentile(values, 0.9),
                Percentile(values, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int accounts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool timeDelete = accounts > 3;
    const Program programs[] = {
        {"Orvane_Config", WindowsPath(ORVANE_CONFIG_EXE), L"Orvane - Autologins"},
        {"minimal window", WindowsPath(MINIMAL_WINDOW_EXE), L"Minimal Window"},
        {"common controls 6", WindowsPath(COMMON_CONTROLS_WINDOW_EXE), L"Minimal Window"},
    };
    constexpr int kPrograms = static_cast<int>(std::size(programs));
    StoreAccounts(accounts);

    // One start of each first, unmeasured: the files come into the page cache.
    Round round{};
    for (const Program& program : programs) {
        if (!Measure(program, round)) return 1;
    }
    std::vector<double> shown[kPrograms];
    std::vector<double> idle[kPrograms];
    std::vector<double> deletes;
    for (int i = 0; i < rounds; ++i) {
        // Taking turns, each first in its own rounds, so that all meet the same background load.
        for (int p = 0; p < kPrograms; ++p) {
            const int which = (i + p) % kPrograms;
            if (!Measure(programs[which], round, which == 0 && timeDelete)) return 1;
            shown[which].push_back(round.shownMs);
            idle[which].push_back(round.idleMs);
            if (which == 0 && timeDelete) {
                if (round.deleteMs < 0) return 1;
                deletes.push_back(round.deleteMs);
            }
        }
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(orvane::kSettingsKey));

    std::printf("%d starts of each, from CreateProcess; Orvane_Config over %d accounts:\n", rounds,
                accounts);
    for (int p = 0; p < kPrograms; ++p) {
        Report(programs[p].name, "window shown", shown[p]);
        Report(programs[p].name, "input idle", idle[p]);
    }
    if (timeDelete) Report("Orvane_Config", "Delete", deletes);
    // The figures to compare across runs and machines: the same run's yardsticks cancel out most
    // of Wine's own start and of the machine's load.
    for (int p = 1; p < kPrograms; ++p) {
        std::printf(
            "Orvane_Config over %s: shown %.2fx median, %.2fx min (%+.1f ms median); "
            "idle %.2fx median, %.2fx min\n",
            programs[p].name, Percentile(shown[0], 0.5) / Percentile(shown[p], 0.5),
            Percentile(shown[0], 0.0) / Percentile(shown[p], 0.0),
            Percentile(shown[0], 0.5) - Percentile(shown[p], 0.5),
            Percentile(idle[0], 0.5) / Percentile(idle[p], 0.5),
            Percentile(idle[0], 0.0) / Percentile(idle[p], 0.0));
    }
    return 0;
}
