// The USB export end to end: a copy of Orvane_Config.exe in a folder of its own, started over a
// Skype data folder of the test's own, exports through its "USB Export" button with the real
// shell and registry while the test reads and answers every message box.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/FileContent.h"
#include "tests/win32/ProgramDriver.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

using Accounts = std::vector<settings::Account>;
// Every entry below a folder by its path relative to it: a file's bytes, or kFolder.
using Entries = std::map<std::wstring, std::string>;
// A message box as the user sees it: title and text.
using Shown = std::pair<std::wstring, std::wstring>;

constexpr char kFolder[] = "<folder>";
constexpr wchar_t kExportTitle[] = L"Orvane Config";
constexpr wchar_t kApplicationTitle[] = L"Orvane_Config";

Entries Snapshot(const fs::path& folder) {
    Entries entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        entries[it->path().lexically_relative(folder).generic_wstring()] =
            it->is_directory() ? kFolder : ReadFile(it->path());
    }
    return entries;
}

// A folder of its own under the user's temporary folder, removed with all it holds.
class TempTree {
  public:
    TempTree() {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        const std::wstring stem = L"orvane-usb-" + std::to_wstring(GetCurrentProcessId()) + L"-";
        for (unsigned n = 0; root_.empty() || !fs::create_directory(root_); ++n) {
            root_ = fs::path(temp) / (stem + std::to_wstring(n));
        }
    }
    ~TempTree() {
        // The program's file stays locked for a moment after the program has ended.
        WaitUntil([&] {
            std::error_code error;
            fs::remove_all(root_, error);
            return !fs::exists(root_, error);
        });
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

// Skype's own entry naming its folder, in the registry's 32-bit view where its 32-bit setup
// writes it and the program reads it.
constexpr wchar_t kSkypeKey[] = L"Software\\Skype\\Phone";

void RemoveSkypeKey() {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSkypeKey, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Skype", KEY_WOW64_32KEY, 0);
}

void SetSkypePath(const std::wstring& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSkypeKey, 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExW(key, L"SkypePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

class UsbExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings::Reset();
        RemoveSkypeKey();
        fs::create_directories(programFolder);
        fs::create_directories(skypeData);
        ASSERT_TRUE(fs::copy_file(fs::path(ProgramPath()), programFolder / "Orvane_Config.exe"));
    }
    void TearDown() override {
        settings::Reset();
        RemoveSkypeKey();
    }

    // Shared settings, and a profile folder with a subfolder for each of these logins.
    void AddSkypeData(const std::vector<std::wstring>& profiles) {
        WriteFile(skypeData / L"shared.xml", "shared settings");
        for (const std::wstring& login : profiles) {
            WriteFile(skypeData / login / L"main.db", "main");
            WriteFile(skypeData / login / L"chatsync" / L"a.dat", "chat");
        }
    }
    static Entries ProfileEntries(const std::wstring& login) {
        return {{login, kFolder},
                {login + L"/main.db", "main"},
                {login + L"/chatsync", kFolder},
                {login + L"/chatsync/a.dat", "chat"}};
    }

    // Starts the program's copy over accounts saved by an earlier run, with APPDATA pointing
    // at the test's own folder.
    HWND StartProgram(const Accounts& stored) {
        settings::WriteAccounts(stored);
        storedData = settings::ReadBinary(L"Data").value_or(std::vector<BYTE>{});
        EXPECT_TRUE(program.Start(programFolder / L"Orvane_Config.exe",
                                  {{L"APPDATA", (tree.root() / L"appdata").wstring()}}));
        HWND main = program.WaitForMainWindow();
        EXPECT_NE(main, nullptr);
        EXPECT_FALSE(program.MessageBoxNow().has_value());
        return main;
    }

    // The next box, which must be the main window's; nullopt if none came.
    std::optional<MessageBoxSeen> NextBox(HWND main) {
        auto box = program.WaitForMessageBox();
        if (box) {
            EXPECT_EQ(box->owner, main) << "box: " << Narrow(box->text);
        }
        return box;
    }

    // Presses OK on each box until the closing message has been answered (or none comes) and
    // returns what they showed, in order.
    std::vector<Shown> AnswerUntilDone(HWND main) {
        std::vector<Shown> shown;
        while (const auto box = NextBox(main)) {
            shown.emplace_back(box->title, box->text);
            EXPECT_TRUE(box->hasOk && !box->hasYes && !box->hasNo) << Narrow(box->text);
            EXPECT_TRUE(program.Answer(*box, IDOK));
            if (box->title == kApplicationTitle) break;
        }
        return shown;
    }

    // The program is back where the click left it: its window usable, its list and the
    // registry untouched.
    void ExpectUnchanged(HWND main, const std::vector<std::wstring>& listed) {
        EXPECT_EQ(WaitForSingleObject(program.Process(), 0), WAIT_TIMEOUT) << "the program ended";
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != 0; }));
        EXPECT_EQ(program.FindWindowNow(ProgramDriver::kFormClass, ProgramDriver::kMainCaption),
                  main);
        EXPECT_EQ(ListItems(main), listed);
        EXPECT_EQ(settings::ReadBinary(L"Data"), storedData);
    }

    // What a finished export holds besides the profiles: Skype's shared settings, the launcher
    // and Skype when they were found, and orvane.usb with the very bytes that the registry
    // holds for the same table.
    Entries Exported(bool launcher, const char* skype) const {
        Entries entries = {{L"Shared.xml", "shared settings"},
                           {L"orvane.usb", std::string(storedData.begin(), storedData.end())}};
        if (launcher) entries[L"Orvane.exe"] = "launcher";
        if (skype) entries[L"Skype.exe"] = skype;
        return entries;
    }

    std::optional<Accounts> ExportedAccounts() const {
        const std::string bytes = ReadFile(exportFolder / L"orvane.usb");
        return AccountsIn(Bytes(bytes.begin(), bytes.end()));
    }

    void Finish(HWND main) {
        Click(main, "cmdCancel");
        EXPECT_EQ(program.WaitForExit(), 0u);
    }

    static std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }

    // The paths as the program builds them into its messages.
    std::wstring ExportText() const { return exportFolder.wstring(); }
    std::wstring Question() const {
        return L"A Orvane-USB directory already exists. Procceding will delete *all* files and "
               L"directory in " +
               ExportText() + L".\r\n\r\nDelete 'Orvane-USB'?";
    }
    Shown LauncherWarning() const {
        return {kExportTitle, L"Orvane.exe not found. You have to copy it by yourself into " +
                                  ExportText() + L"\\"};
    }
    Shown SkypeWarning() const {
        return {kExportTitle, L"Skype.exe not found. You have to copy it by yourself into " +
                                  ExportText() + L"\\"};
    }
    Shown Closing() const {
        return {kApplicationTitle,
                L"Copy '" + ExportText() + L"' to your USB stick, run Orvane.exe and have fun."};
    }

    // Declared first, removed last: after the program has ended.
    TempTree tree;
    const fs::path programFolder = tree.root() / L"program";
    const fs::path exportFolder = programFolder / L"Orvane-USB";
    const fs::path skypeData = tree.root() / L"appdata" / L"Skype";
    const fs::path installed = tree.root() / L"Skype install";
    std::vector<BYTE> storedData;
    ProgramDriver program;
};

// Which sources are there; each missing one is named in a warning before the closing message.
enum class SkypeAt { Beside, RegistryFolder, Nowhere };

struct SourcesCase {
    const char* name;
    bool launcher;
    SkypeAt skype;
};

void PrintTo(const SourcesCase& row, std::ostream* out) { *out << row.name; }

class UsbExportSourcesTest : public UsbExportTest,
                             public ::testing::WithParamInterface<SourcesCase> {};

TEST_P(UsbExportSourcesTest, ExportsWhatIsThereAndNamesWhatIsNot) {
    const SourcesCase& row = GetParam();
    if (row.launcher) WriteFile(programFolder / L"Orvane.exe", "launcher");
    if (row.skype == SkypeAt::Beside) WriteFile(programFolder / L"Skype.exe", "skype beside");
    WriteFile(installed / L"Skype.exe", "skype installed");
    if (row.skype == SkypeAt::RegistryFolder) SetSkypePath(installed.wstring());
    AddSkypeData({L"anna", L"Zo\u00eb"});
    // bob has no profile folder: no copy and no word about it, but his record goes along.
    const Accounts stored = {{u"anna", u"a1"}, {u"bob", u"b2"}, {u"Zo\u00eb", u"z 3"}};
    HWND main = StartProgram(stored);
    const std::vector<std::wstring> listed = ListItems(main);
    ASSERT_EQ(listed, (std::vector<std::wstring>{L"anna", L"bob", L"Zo\u00eb"}));
    // The shell that copies is loaded by this first export, not with the program.
    ASSERT_TRUE(program.HasLoaded(L"user32.dll"));
    EXPECT_FALSE(program.HasLoaded(L"shell32.dll"));

    Click(main, "Command1");
    std::vector<Shown> expected;
    if (!row.launcher) expected.push_back(LauncherWarning());
    if (row.skype == SkypeAt::Nowhere) expected.push_back(SkypeWarning());
    expected.push_back(Closing());
    EXPECT_EQ(AnswerUntilDone(main), expected);

    ExpectUnchanged(main, listed);
    const char* skype = row.skype == SkypeAt::Beside           ? "skype beside"
                        : row.skype == SkypeAt::RegistryFolder ? "skype installed"
                                                               : nullptr;
    Entries entries = Exported(row.launcher, skype);
    entries.merge(ProfileEntries(L"anna"));
    entries.merge(ProfileEntries(L"Zo\u00eb"));
    EXPECT_EQ(Snapshot(exportFolder), entries);
    EXPECT_EQ(ExportedAccounts(), stored);
    Finish(main);
}

INSTANTIATE_TEST_SUITE_P(
    Win32, UsbExportSourcesTest,
    ::testing::Values(SourcesCase{"EverySource", true, SkypeAt::Beside},
                      SourcesCase{"SkypeFromItsRegistryEntry", true, SkypeAt::RegistryFolder},
                      SourcesCase{"NeitherLauncherNorSkype", false, SkypeAt::Nowhere}),
    [](const auto& row) { return std::string(row.param.name); });

// An earlier export is replaced only after a Yes; No leaves it as it was and says nothing more.
TEST_F(UsbExportTest, ExistingFolderIsReplacedOnlyOnYes) {
    WriteFile(programFolder / L"Orvane.exe", "launcher");
    WriteFile(programFolder / L"Skype.exe", "skype beside");
    AddSkypeData({L"anna"});
    WriteFile(exportFolder / L"stale.txt", "old");
    WriteFile(exportFolder / L"deleted-account" / L"main.db", "old");
    WriteFile(exportFolder / L"orvane.usb", "old list");
    const Entries before = Snapshot(exportFolder);
    const Accounts stored = {{u"anna", u"a1"}};
    HWND main = StartProgram(stored);
    const std::vector<std::wstring> listed = ListItems(main);

    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        Click(main, "Command1");
        const auto box = NextBox(main);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->title, kExportTitle);
        EXPECT_EQ(box->text, Question());
        EXPECT_TRUE(box->hasYes && box->hasNo && !box->hasOk);
        EXPECT_EQ(box->defaultButton, IDYES);
        ASSERT_TRUE(program.Answer(*box, answer));
        if (answer == IDNO) {
            // Once the window thread takes messages again the export has returned: had it gone
            // on, the old folder would be gone by now, removed before anything else is shown.
            DWORD_PTR ignored = 0;
            ASSERT_TRUE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored) !=
                        0);
            EXPECT_FALSE(program.MessageBoxNow().has_value());
            EXPECT_EQ(Snapshot(exportFolder), before);
        } else {
            EXPECT_EQ(AnswerUntilDone(main), std::vector<Shown>{Closing()});
            Entries entries = Exported(true, "skype beside");
            entries.merge(ProfileEntries(L"anna"));
            EXPECT_EQ(Snapshot(exportFolder), entries);
        }
        ExpectUnchanged(main, listed);
    }
    Finish(main);
}

// A login that is not a plain folder name would lead the profile copy out of Skype's data
// folder or, as a wildcard, over all of it: no profile is copied for it, and nothing is said,
// but its record is exported like any other.
TEST_F(UsbExportTest, LoginThatIsNoFolderNameGetsNoProfileCopy) {
    WriteFile(programFolder / L"Orvane.exe", "launcher");
    WriteFile(programFolder / L"Skype.exe", "skype beside");
    AddSkypeData({L"anna", L"stranger"});
    WriteFile(tree.root() / L"appdata" / L"evil" / L"secret.txt", "not Skype's");
    const Accounts stored = {{u"anna", u"a1"}, {u"..\\evil", u"e2"}, {u"*", u"s3"}};
    HWND main = StartProgram(stored);
    const std::vector<std::wstring> listed = ListItems(main);
    ASSERT_EQ(listed.size(), stored.size());

    Click(main, "Command1");
    EXPECT_EQ(AnswerUntilDone(main), std::vector<Shown>{Closing()});

    ExpectUnchanged(main, listed);
    Entries entries = Exported(true, "skype beside");
    entries.merge(ProfileEntries(L"anna"));
    EXPECT_EQ(Snapshot(exportFolder), entries);
    EXPECT_EQ(ExportedAccounts(), stored);
    Finish(main);
}

}  // namespace
}  // namespace orvane::testing
