// The USB export of a program in a folder nobody may write, end to end under Wine: the folder
// chooser is answered as a person would (Cancel, then a folder typed into it), and what the
// program leaves behind is read from the files and the registry. The folder is a read-only bind
// mount made by readonly-program.sh before these tests and removed after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/FileContent.h"
#include "tests/win32/ProgramDriver.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kChooserTitle[] = L"Where should Orvane-USB be made?";

// The test's folder as Wine reaches the Unix path the build gave it.
fs::path Prepared() {
    std::string path = ORVANE_READONLY_FOLDER;
    std::replace(path.begin(), path.end(), '/', '\\');
    return fs::path(L"Z:" + std::wstring(path.begin(), path.end()));
}

// How many values a key of the current user holds; -1 when it cannot be opened.
long ValueCount(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WOW64_32KEY, &key) != 0) return -1;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return static_cast<long>(values);
}

std::wstring ValueUnder(const wchar_t* key, const wchar_t* name) {
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return L"<none>";
    }
    return text;
}

HWND ChildOfClass(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (wcscmp(name, s->className) != 0) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The chooser is the shell's file dialog in its folder mode, which Wine makes under the null
// display driver too; the folder browser the program falls back on shows a tree and no folder
// content.
bool IsFileDialog(HWND chooser) { return ChildOfClass(chooser, L"SHELLDLL_DefView") != nullptr; }

class ReadOnlyExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The setup leaves why it could not make the folder read-only, if it could not.
        const fs::path reason(Prepared().wstring() + L".unavailable");
        const std::string unavailable = fs::exists(reason) ? ReadFile(reason) : "";
        if (!unavailable.empty() || !fs::exists(program)) {
            GTEST_SKIP() << "no read-only program folder could be made here: " << unavailable;
        }
        settings::Reset();
        RegDeleteKeyExW(HKEY_CURRENT_USER, L"Software\\Orvane Config", KEY_WOW64_32KEY, 0);
        settings::WriteAccounts({{u"anna", u"pw"}});
    }
    void TearDown() override {
        settings::Reset();
        RegDeleteKeyExW(HKEY_CURRENT_USER, L"Software\\Orvane Config", KEY_WOW64_32KEY, 0);
    }

    HWND Start() {
        EXPECT_TRUE(
            driver.Start(program.wstring(), {{L"APPDATA", (chosen / L"appdata").wstring()}}));
        return driver.WaitForMainWindow();
    }

    // The chooser the export opens over the main window.
    HWND WaitForChooser() {
        const HWND chooser = driver.WaitForWindow(L"#32770", kChooserTitle);
        if (chooser != nullptr) {
            EXPECT_TRUE(IsFileDialog(chooser)) << "the chooser is not the shell's file dialog";
        }
        return chooser;
    }

    // Types `folder` into the chooser and clicks OK; false if the chooser did not take it.
    bool ChooseInto(HWND chooser, const fs::path& folder) {
        const HWND box = ChildOfClass(chooser, L"Edit");
        EXPECT_NE(box, nullptr) << "the chooser has no box to type a folder in";
        if (box == nullptr) return false;
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.wstring().c_str()));
        PostMessageW(chooser, WM_COMMAND, IDOK, 0);
        return WaitUntil([&] { return !IsWindow(chooser); }, std::chrono::seconds(10));
    }

    fs::path program = Prepared() / L"program" / L"Orvane_Config.exe";
    fs::path chosen = Prepared() / L"chosen";
    ProgramDriver driver;
};

TEST_F(ReadOnlyExportTest, CancelInTheChooserWritesNothingAndShowsNothingMore) {
    std::error_code error;
    EXPECT_FALSE(fs::create_directory(Prepared() / L"program" / L"probe", error))
        << "the program's folder can be written: the mount is not read-only";
    const HWND main = Start();
    ASSERT_NE(main, nullptr);

    Click(main, "Command1");
    const HWND chooser = WaitForChooser();
    ASSERT_NE(chooser, nullptr) << "no folder chooser titled as asked";
    EXPECT_EQ(GetWindow(chooser, GW_OWNER), main);
    PostMessageW(chooser, WM_COMMAND, IDCANCEL, 0);

    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != 0; }));
    EXPECT_FALSE(driver.WaitForMessageBox(std::chrono::seconds(2)).has_value());
    EXPECT_FALSE(fs::exists(chosen / L"Orvane-USB"));
    EXPECT_EQ(ValueUnder(L"Software\\Orvane Config", L"UsbExportFolder"), L"<none>");
    Click(main, "cmdCancel");
    EXPECT_EQ(driver.WaitForExit(), 0u);
}

// The folder typed into the chooser's box takes the program folder's place, and is remembered
// under the program's own key, never among the values the launcher reads.
TEST_F(ReadOnlyExportTest, AFolderTypedIntoTheChooserGetsTheExportAndIsRemembered) {
    const auto data = settings::ReadBinary(L"Data");
    const long launcherValues = ValueCount(L"Software\\Orvane");
    const HWND main = Start();
    ASSERT_NE(main, nullptr);

    Click(main, "Command1");
    const HWND chooser = WaitForChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(ChooseInto(chooser, chosen)) << "the chooser took no folder typed into it";

    const fs::path exported = chosen / L"Orvane-USB";
    std::vector<std::wstring> texts;
    while (const auto shown = driver.WaitForMessageBox()) {
        texts.push_back(shown->text);
        EXPECT_TRUE(driver.Answer(*shown, IDOK))
            << std::string(shown->title.begin(), shown->title.end()) << ": "
            << std::string(shown->text.begin(), shown->text.end());
        if (shown->title == L"Orvane_Config") break;
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), L"Copy '" + exported.wstring() +
                                L"' to your USB stick, run Orvane.exe and have fun.");
    EXPECT_TRUE(fs::exists(exported / L"orvane.usb"));
    EXPECT_EQ(ValueUnder(L"Software\\Orvane Config", L"UsbExportFolder"), chosen.wstring());
    EXPECT_EQ(ValueCount(L"Software\\Orvane"), launcherValues)
        << "the launcher's key gained a value";
    EXPECT_EQ(settings::ReadBinary(L"Data"), data);
    Click(main, "cmdCancel");
    EXPECT_EQ(driver.WaitForExit(), 0u);
    fs::remove_all(exported);
}

TEST_F(ReadOnlyExportTest, AChosenFolderThatCannotBeWrittenIsNamedAndTheChooserComesAgain) {
    const fs::path cdrom = Prepared() / L"cdrom";
    const HWND main = Start();
    ASSERT_NE(main, nullptr);

    Click(main, "Command1");
    const HWND first = WaitForChooser();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(ChooseInto(first, cdrom));
    const auto warning = driver.WaitForMessageBox();
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->title, L"Orvane Config");
    EXPECT_EQ(warning->text, cdrom.wstring() + L" cannot be written. Choose another folder.");
    EXPECT_EQ(warning->owner, main);
    EXPECT_TRUE(driver.Answer(*warning, IDOK));

    const HWND again = WaitForChooser();
    ASSERT_NE(again, nullptr) << "no chooser after the warning";
    PostMessageW(again, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(again); }));
    EXPECT_FALSE(driver.WaitForMessageBox(std::chrono::seconds(2)).has_value());
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(cdrom, error));
    EXPECT_EQ(ValueUnder(L"Software\\Orvane Config", L"UsbExportFolder"), L"<none>");
    Click(main, "cmdCancel");
    EXPECT_EQ(driver.WaitForExit(), 0u);
}

}  // namespace
}  // namespace orvane::testing
