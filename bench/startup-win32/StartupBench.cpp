// Start-up time of Orvane_Config.exe beside a minimal Win32 window program and the same window
// with common controls 6 (the yardstick the program is held to), measured the same way in the
// same run: from CreateProcess until the main window is visible, and until the program first
// waits for input (WaitForInputIdle); with the peak working set of each start where the system
// reports it.
//
//   startup_win32_bench.exe [rounds] [accounts...]   (default 20 rounds over three accounts;
//                                                     run it through bench/startup-win32/run.sh)
//
// Orvane_Config starts over each count of saved accounts in turn, so no message comes before its
// window; the yardsticks and the counts take turns. Above three accounts, each start also times
// Delete, Add and Modify, from the click that ends each (Delete, the dialog's OK) until the list
// is drawn again. Every figure is printed with its yardstick and their ratio.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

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
    double shownMs = 0;
    double idleMs = 0;
    double peakMb = 0;    // peak working set; 0 when the system does not report it
    double deleteMs = 0;  // these three: 0 when not measured
    double addMs = 0;
    double modifyMs = 0;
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

// Selects the item in the middle of the list as the user's click would report it.
void SelectMiddle(HWND window) {
    using orvane::win32::ControlId;
    HWND list = GetDlgItem(window, ControlId("lst"));
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(count / 2), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(ControlId("lst"), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// The program's list drawn now, its paint sent and answered before this returns.
void DrawList(HWND window) { UpdateWindow(GetDlgItem(window, orvane::win32::ControlId("lst"))); }

// Delete: the click returns once the program has handled it. -1 when the list did not shrink.
double TimeDelete(HWND window) {
    using orvane::win32::ControlId;
    HWND list = GetDlgItem(window, ControlId("lst"));
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    SelectMiddle(window);
    const Clock::time_point start = Clock::now();
    SendMessageW(GetDlgItem(window, ControlId("cmdDelete")), BM_CLICK, 0, 0);
    DrawList(window);
    const double ms = Milliseconds(Clock::now() - start);
    return SendMessageW(list, LB_GETCOUNT, 0, 0) == count - 1 ? ms : -1;
}

// Opens the account dialog with `button`, types `login` (and a password when adding), and times
// its OK until the dialog is off the screen and the list drawn again; -1 when the dialog never came
// or the list's count is not `expected` after.
double TimeDialog(DWORD processId, HWND window, const char* button, const wchar_t* login,
                  LRESULT expected) {
    using orvane::win32::ControlId;
    HWND list = GetDlgItem(window, ControlId("lst"));
    PostMessageW(GetDlgItem(window, ControlId(button)), BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (!(dialog = VisibleWindow(processId, L"Orvane - Add/Modify Account")) &&
           Clock::now() < deadline) {
        Sleep(1);
    }
    if (!dialog) return -1;
    SendMessageW(GetDlgItem(dialog, ControlId("txtuser")), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(login));
    if (std::string_view(button) == "cmdAdd") {
        for (const char* box : {"txtpass", "txtpass2"}) {
            SendMessageW(GetDlgItem(dialog, ControlId(box)), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(L"pw"));
        }
    }
    const Clock::time_point start = Clock::now();
    PostMessageW(GetDlgItem(dialog, ControlId("Command2")), BM_CLICK, 0, 0);
    // Gone from the screen: the program may destroy the hidden window later, once idle.
    while (IsWindowVisible(dialog) && Clock::now() < deadline) {
    }
    // The handler has refilled the list once the window takes messages again.
    SendMessageW(window, WM_NULL, 0, 0);
    DrawList(window);
    const double ms = Milliseconds(Clock::now() - start);
    return SendMessageW(list, LB_GETCOUNT, 0, 0) == expected ? ms : -1;
}

// One start: times to the visible window and to input idle (and a Delete when `timeDelete`),
// then the program is closed the way its user would (Cancel for Orvane_Config, the close box for
// the yardstick).
bool Measure(const Program& program, Round& round, bool timeRefills = false) {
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
    round = {};
    round.shownMs = Milliseconds(shown - start);
    round.idleMs = Milliseconds(ready - start);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
        round.peakMb = static_cast<double>(memory.PeakWorkingSetSize) / 1048576;
    }
    if (timeRefills && window && idle == 0) {
        const LRESULT count =
            SendMessageW(GetDlgItem(window, orvane::win32::ControlId("lst")), LB_GETCOUNT, 0, 0);
        round.deleteMs = TimeDelete(window);
        round.addMs = TimeDialog(process.dwProcessId, window, "cmdAdd", L"added.account", count);
        SelectMiddle(window);
        round.modifyMs =
            TimeDialog(process.dwProcessId, window, "cmdModify", L"aaa.renamed", count);
        if (round.deleteMs < 0 || round.addMs < 0 || round.modifyMs < 0) {
            std::fprintf(stderr, "%s: a refill did not finish\n", program.name);
        }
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

struct Store {
    orvane::ByteArray data;  // the encrypted Data value
    std::size_t textBytes;   // the account text's size, UTF-16
};

// A store with `count` accounts.
Store StoredData(int count) {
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
    const std::u16string text = BuildAccountText();
    return {EncryptText(text, GetPassPhrase()), text.size() * sizeof(char16_t)};
}

void StoreAccounts(const orvane::ByteArray& data) {
    using namespace orvane;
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

void Report(const char* name, const char* what, const std::vector<double>& values,
            const char* unit = "ms") {
    std::printf("%-20s %-13s median %7.1f %s   min %7.1f   p90 %7.1f   max %7.1f\n", name, what,
                Percentile(values, 0.5), unit, Percentile(values, 0.0), Percentile(values, 0.9),
                Percentile(values, 1.0));
}

double Median(const std::vector<double>& values) { return Percentile(values, 0.5); }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty()) counts.push_back(3);
    const Program yardsticks[] = {
        {"common controls 6", WindowsPath(COMMON_CONTROLS_WINDOW_EXE), L"Minimal Window"},
        {"minimal window", WindowsPath(MINIMAL_WINDOW_EXE), L"Minimal Window"},
    };
    const Program program{"Orvane_Config", WindowsPath(ORVANE_CONFIG_EXE), L"Orvane - Autologins"};
    std::vector<Store> stores;
    for (const int count : counts) stores.push_back(StoredData(count));
    // The turns: each yardstick, then the program over each store.
    const int kinds = static_cast<int>(std::size(yardsticks) + counts.size());
    const auto run = [&](int kind, Round& round) {
        if (kind < static_cast<int>(std::size(yardsticks))) {
            return Measure(yardsticks[kind], round);
        }
        const std::size_t store = static_cast<std::size_t>(kind) - std::size(yardsticks);
        StoreAccounts(stores[store].data);
        return Measure(program, round, counts[store] > 3);
    };

    // One start of each first, unmeasured: the files come into the page cache.
    Round round{};
    for (int kind = 0; kind < kinds; ++kind) {
        if (!run(kind, round)) return 1;
    }
    std::vector<std::vector<Round>> measured(static_cast<std::size_t>(kinds));
    for (int i = 0; i < rounds; ++i) {
        // Taking turns, each first in its own rounds, so that all meet the same background load.
        for (int k = 0; k < kinds; ++k) {
            const int which = (i + k) % kinds;
            if (!run(which, round)) return 1;
            if (round.deleteMs < 0 || round.addMs < 0 || round.modifyMs < 0) return 1;
            measured[static_cast<std::size_t>(which)].push_back(round);
        }
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(orvane::kSettingsKey));

    const auto figures = [&](int kind, double Round::*field) {
        std::vector<double> values;
        for (const Round& r : measured[static_cast<std::size_t>(kind)]) values.push_back(r.*field);
        return values;
    };
    std::vector<std::string> names;
    for (const Program& yardstick : yardsticks) names.push_back(yardstick.name);
    for (const int count : counts) names.push_back("Orvane_Config/" + std::to_string(count));
    std::printf("%d starts of each, from CreateProcess, taking turns:\n", rounds);
    for (int k = 0; k < kinds; ++k) {
        Report(names[static_cast<std::size_t>(k)].c_str(), "window shown",
               figures(k, &Round::shownMs));
        Report(names[static_cast<std::size_t>(k)].c_str(), "input idle",
               figures(k, &Round::idleMs));
        Report(names[static_cast<std::size_t>(k)].c_str(), "peak memory",
               figures(k, &Round::peakMb), "MB");
    }
    // The figures to compare across runs and machines: the same run's yardsticks cancel out most
    // of Wine's own start and of the machine's load.
    const int first = static_cast<int>(std::size(yardsticks));
    for (int y = 0; y < first; ++y) {
        const std::vector<double> shown = figures(first, &Round::shownMs);
        const std::vector<double> yard = figures(y, &Round::shownMs);
        std::printf("%s over %s (%.1f ms): shown %.2fx median%s, %.2fx min (%+.1f ms median)\n",
                    names[static_cast<std::size_t>(first)].c_str(), yardsticks[y].name,
                    Median(yard), Median(shown) / Median(yard),
                    y == 0 ? " (goal at most 1.10x)" : "",
                    Percentile(shown, 0) / Percentile(yard, 0), Median(shown) - Median(yard));
    }
    for (int k = first + 1; k < kinds; ++k) {
        const std::size_t store = static_cast<std::size_t>(k - first);
        const double base = Median(figures(first, &Round::shownMs));
        const double many = Median(figures(k, &Round::shownMs));
        std::printf("%s over %s (%.1f ms): shown %.2fx, %+.1f ms median (goal at most +100 ms)\n",
                    names[static_cast<std::size_t>(k)].c_str(),
                    names[static_cast<std::size_t>(first)].c_str(), base, many / base, many - base);
        const double basePeak = Median(figures(first, &Round::peakMb));
        const double text = static_cast<double>(stores[store].textBytes) / 1048576;
        if (basePeak > 0) {
            const double goal = basePeak + 3 * text;
            std::printf(
                "%s peak working set %.1f MB; goal %.1f MB (%.1f MB plus 3 x %.1f MB of "
                "account text): %.2fx the goal\n",
                names[static_cast<std::size_t>(k)].c_str(), Median(figures(k, &Round::peakMb)),
                goal, basePeak, text, Median(figures(k, &Round::peakMb)) / goal);
        }
    }
    // The refills at every count that has them: the first count's give what they cost apart
    // from the number of accounts.
    for (int k = first; k < kinds; ++k) {
        if (counts[static_cast<std::size_t>(k - first)] <= 3) continue;
        const char* const what[] = {"Delete", "Add (dialog OK)", "Modify (dialog OK)"};
        double Round::*const fields[] = {&Round::deleteMs, &Round::addMs, &Round::modifyMs};
        for (int i = 0; i < 3; ++i) {
            const std::vector<double> values = figures(k, fields[i]);
            std::printf(
                "%s %-19s click to list drawn: median %.1f ms, min %.1f, max %.1f: %.2fx "
                "the goal of 20 ms\n",
                names[static_cast<std::size_t>(k)].c_str(), what[i], Median(values),
                Percentile(values, 0), Percentile(values, 1), Median(values) / 20);
        }
    }
    return 0;
}
