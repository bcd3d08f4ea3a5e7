// Brings Orvane_Config.exe into the states shown in the documentation's screenshots, one after
// the other, and hands over to scripts/screenshots-win32.sh, which takes each picture.
//
//   win32_screenshot_helper.exe <folder>
//
// For each state it writes <folder>/<state>.rect ("left top width height" of the window on the
// screen) and waits for <folder>/<state>.done. States: main, dialog.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/win32/ProgramDriver.h"

namespace {

using namespace orvane::testing;

std::wstring WindowsPath(const wchar_t* path) {
    std::wstring result = path;
    if (!result.empty() && result.front() == L'/') result = L"Z:" + result;
    for (wchar_t& c : result) {
        if (c == L'/') c = L'\\';
    }
    return result;
}

bool HandOver(const std::wstring& folder, const wchar_t* state, HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    const std::wstring base = folder + L"\\" + state;
    {
        std::ofstream rect(std::filesystem::path(base + L".rect.part"));
        rect << frame.left << ' ' << frame.top << ' ' << frame.right - frame.left << ' '
             << frame.bottom - frame.top << '\n';
    }
    MoveFileExW((base + L".rect.part").c_str(), (base + L".rect").c_str(),
                MOVEFILE_REPLACE_EXISTING);
    return WaitUntil(
        [&] { return GetFileAttributesW((base + L".done").c_str()) != INVALID_FILE_ATTRIBUTES; },
        std::chrono::minutes(5));
}

int Fail(const char* what) {
    std::fprintf(stderr, "screenshot helper: %s\n", what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return Fail("usage: win32_screenshot_helper.exe <folder>");
    const std::wstring folder = WindowsPath(argv[1]);

    settings::Reset();
    settings::WriteAccounts(
        {{u"skype.anna", u"s3cret!x"}, {u"bob_1984", u"Tr0ub4dor"}, {u"Carla.M", u"pa55word"}});
    ProgramDriver program;
    if (!program.Start()) return Fail("cannot start the program");
    HWND main = program.WaitForMainWindow();
    if (!main) return Fail("no main window");
    if (!SelectItem(main, L"bob_1984")) return Fail("cannot select");
    if (!HandOver(folder, L"main", main)) return Fail("no picture of the main window");

    Click(main, "cmdModify");
    HWND dialog = program.WaitForDialog();
    if (!dialog) return Fail("no dialog");
    if (!HandOver(folder, L"dialog", dialog)) return Fail("no picture of the dialog");

    Click(dialog, "Command1");
    WaitUntil([&] { return !IsWindow(dialog); });
    Click(main, "cmdCancel");
    program.WaitForExit();
    settings::Reset();
    return 0;
}
