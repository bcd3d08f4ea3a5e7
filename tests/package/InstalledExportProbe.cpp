// What scripts/check-packages.sh runs in the Wine prefix it installed the MSI in: starts
// Orvane_Config.exe from %LOCALAPPDATA%\Programs\Orvane Config over saved accounts, clicks
// "USB Export" and answers each box, as a user of the installed program would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/win32/ProgramDriver.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

fs::path InstalledFolder() {
    wchar_t local[MAX_PATH] = {};
    GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    return fs::path(local) / L"Programs" / L"Orvane Config";
}

TEST(InstalledProgram, ExportMakesOrvaneUsbBesideIt) {
    const fs::path folder = InstalledFolder();
    settings::WriteAccounts({{u"anna", u"secret"}, {u"bob", u"hunter2"}});

    ProgramDriver program;
    ASSERT_TRUE(program.Start((folder / L"Orvane_Config.exe").wstring()));
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ListItems(main), (std::vector<std::wstring>{L"anna", L"bob"}));

    // The launcher and Skype are not there, so each is named before the closing message.
    Click(main, "Command1");
    std::vector<std::wstring> shown;
    while (const auto box = program.WaitForMessageBox()) {
        shown.push_back(box->text);
        ASSERT_TRUE(program.Answer(*box, IDOK));
        if (box->title == L"Orvane_Config") break;
    }
    const std::wstring made = (folder / L"Orvane-USB").wstring();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(),
              L"Copy '" + made + L"' to your USB stick, run Orvane.exe and have fun.");
    EXPECT_TRUE(fs::is_regular_file(folder / L"Orvane-USB" / L"orvane.usb"));

    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace orvane::testing
