// The USB export of the Linux program end to end: the main window's "USB Export" button and the
// message boxes that follow, the real SQLite store, real files and the real copy with its Qt
// windows. The program exports beside its own file, so each test runs a copy of the scenario
// driver from a program folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"
#include "tests/qt/ScenarioRun.h"
#include "tests/support/AccountRows.h"
#include "tests/support/ExportTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStore.h"

namespace orvane::testing {
namespace {

using Entries = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;
using Logins = std::vector<AccountRow>;

constexpr char16_t kSkypeKey[] = u"Software\\Skype\\Phone";

std::string List(const std::string& items) {
    return "list [" + items + "] selected=none modify=off delete=off";
}

// The list after an action on one of its accounts: that account selected.
std::string Selected(const std::string& items, const std::string& item) {
    return "list [" + items + "] selected=" + item + " modify=on delete=on";
}

// An account's Skype profile: a file, and a file in a subfolder.
void MakeProfile(const fs::path& folder, const std::string& login) {
    fs::create_directories(folder / "chatsync");
    WriteFile(folder / "main.db", login + " main");
    WriteFile(folder / "chatsync" / "a.dat", login + " chat");
}

Entries ProfileEntries(const std::string& login) {
    return {{login, "<dir>"},
            {login + "/main.db", login + " main"},
            {login + "/chatsync", "<dir>"},
            {login + "/chatsync/a.dat", login + " chat"}};
}

Entries Joined(Entries entries, const Entries& more) {
    entries.insert(more.begin(), more.end());
    return entries;
}

class QtUsbExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        fs::create_directories(skypeData);
        fs::create_directory(programFolder);
        fs::copy_file(ORVANE_QT_SCENARIO, program);
        SetVariable("APPDATA", Text(appData));
    }

    void AddSources(bool shared, bool launcher, bool skypeBeside) {
        if (shared) WriteFile(skypeData / "shared.xml", "shared settings");
        if (launcher) WriteFile(programFolder / "Orvane.exe", "launcher");
        if (skypeBeside) WriteFile(programFolder / "Skype.exe", "skype beside");
    }

    Entries SourceEntries() const {
        return {{"Shared.xml", "shared settings"},
                {"Orvane.exe", "launcher"},
                {"Skype.exe", "skype beside"}};
    }

    // Saved as a save of the program leaves them.
    void StoreAccounts(const Logins& accounts) {
        ResetAccountTable();
        for (const auto& [login, password] : accounts) AppendAccount(login, password);
        RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                       EncryptText(BuildAccountText(), GetPassPhrase()));
        RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"DataVersion", 1);
        ResetAccountTable();
    }

    ByteArray StoredData() {
        return RegReadBinary(*store.Reopen(), kCurrentUser, kSettingsKey, u"Data", {});
    }

    // Runs the program and expects it to show exactly `expected`, then end with exit code 0.
    void Expect(const std::vector<std::string>& script, const Lines& expected) {
        const ScenarioRun run = RunScenario(program.string(), script);
        EXPECT_EQ(run.lines, expected);
        EXPECT_EQ(run.exitCode, 0);
    }

    // The export folder's entries, orvane.usb left out: it is read with ExportedAccounts.
    Entries ExportedEntries() const {
        Entries entries = Snapshot(exportFolder);
        entries.erase("orvane.usb");
        return entries;
    }

    // The accounts in orvane.usb, read back the way the launcher reads them.
    Logins ExportedAccounts() const {
        const std::string content = ReadFile(exportFolder / "orvane.usb");
        const auto accounts = AccountsIn(Bytes(content.begin(), content.end()));
        EXPECT_TRUE(accounts.has_value());
        return accounts.value_or(Logins{});
    }

    std::string ExportPath() const { return exportFolder.string(); }

    std::string Question() const {
        return "box Question \"Orvane Config\" YesNo default=Yes over=frmMain: A Orvane-USB "
               "directory already exists. Procceding will delete *all* files and directory in " +
               ExportPath() + ".\\r\\n\\r\\nDelete 'Orvane-USB'?";
    }
    std::string NotFound(const std::string& file) const {
        return "box Warning \"Orvane Config\" Ok default=Ok over=frmMain: " + file +
               " not found. You have to copy it by yourself into " + ExportPath() + "/";
    }
    std::string Closing() const {
        return "box Information \"Orvane_Config\" Ok default=Ok over=frmMain: Copy '" +
               ExportPath() + "' to your USB stick, run Orvane.exe and have fun.";
    }

    RuntimeFolder runtime;
    TempFolder temp;
    TestStore store{SettingsKeys()};
    fs::path programFolder = temp / "program";
    fs::path program = programFolder / "orvane-config";
    fs::path exportFolder = programFolder / "Orvane-USB";
    fs::path appData = temp / "appdata";
    fs::path skypeData = appData / "Skype";
};

TEST_F(QtUsbExportTest, FreshExportTakesEverySourceAndLeavesTheWindowAsItWas) {
    AddSources(true, true, true);
    MakeProfile(skypeData / "alice", "alice");
    MakeProfile(skypeData / "bob", "bob");
    const Logins accounts{{u"bob", u"pw b"}, {u"alice", u"pw a"}, {u"carol", u"pw c"}};
    StoreAccounts(accounts);  // carol has no profile
    const ByteArray stored = StoredData();

    Expect({"list", "click Command1", "box Ok", "list", "click cmdCancel"},
           {List("alice|bob|carol"), Closing(), List("alice|bob|carol"), "end-process"});
    EXPECT_EQ(ExportedEntries(),
              Joined(SourceEntries(), Joined(ProfileEntries("alice"), ProfileEntries("bob"))))
        << "and nothing left over from writing";
    EXPECT_EQ(ExportedAccounts(), accounts) << "table order, carol included";
    EXPECT_EQ(StoredData(), stored);
}

TEST_F(QtUsbExportTest, AnExistingExportFolderIsReplacedOnlyOnYes) {
    AddSources(true, true, true);
    MakeProfile(skypeData / "alice", "alice");
    StoreAccounts({{u"alice", u"a"}});
    const Entries exported = Joined(SourceEntries(), ProfileEntries("alice"));

    struct Case {
        const char* answer;
        std::vector<std::string> script;
        Lines expected;
        bool replaced;
    };
    const Case cases[] = {
        {"No",
         {"click Command1", "box No", "list", "click cmdCancel"},
         {Question(), List("alice"), "end-process"},
         false},
        {"Yes",
         {"click Command1", "box Yes", "box Ok", "list", "click cmdCancel"},
         {Question(), Closing(), List("alice"), "end-process"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove_all(exportFolder);
        MakeProfile(exportFolder / "gone", "gone");  // an account deleted since
        WriteFile(exportFolder / "Skype.exe", "old skype");
        WriteFile(exportFolder / "orvane.usb", "old accounts");
        const Entries before = Snapshot(exportFolder);

        Expect(c.script, c.expected);
        if (c.replaced) {
            EXPECT_EQ(ExportedEntries(), exported);
            EXPECT_EQ(ExportedAccounts(), (Logins{{u"alice", u"a"}}));
        } else {
            EXPECT_EQ(Snapshot(exportFolder), before);
        }
    }
}

// Which of the launcher and Skype are found, and SkypePath as Skype's setup leaves it in the
// machine's store.
struct SourcesCase {
    const char* name;
    bool launcher;
    bool skypeBeside;
    const char* skypePath;  // relative to the Skype installation's parent; nullptr: not set
    std::vector<const char*> warnings;
    const char* exportedSkype;  // nullptr: none
};

void PrintTo(const SourcesCase& c, std::ostream* out) { *out << c.name; }

class QtUsbExportSourcesTest : public QtUsbExportTest,
                               public ::testing::WithParamInterface<SourcesCase> {};

TEST_P(QtUsbExportSourcesTest, WarnsAboutWhatIsMissingThenCloses) {
    const SourcesCase& c = GetParam();
    AddSources(false, c.launcher, c.skypeBeside);
    fs::create_directories(temp / "installed" / "Skype");
    WriteFile(temp / "installed" / "Skype" / "Skype.exe", "skype installed");
    if (c.skypePath != nullptr) {
        WriteRegistryText(store.registry(), kLocalMachine, kSkypeKey, u"SkypePath",
                          Text(temp / "installed" / c.skypePath));
    }
    MakeProfile(skypeData / "alice", "alice");
    StoreAccounts({{u"alice", u"a"}});

    std::vector<std::string> script{"click Command1"};
    Lines expected;
    for (const char* file : c.warnings) {
        script.push_back("box Ok");
        expected.push_back(NotFound(file));
    }
    script.insert(script.end(), {"box Ok", "list", "click cmdCancel"});
    expected.insert(expected.end(), {Closing(), List("alice"), "end-process"});
    Expect(script, expected);

    Entries entries = ProfileEntries("alice");  // no shared.xml, no Shared.xml, no message
    if (c.launcher) entries["Orvane.exe"] = "launcher";
    if (c.exportedSkype != nullptr) entries["Skype.exe"] = c.exportedSkype;
    EXPECT_EQ(ExportedEntries(), entries);
    EXPECT_EQ(ExportedAccounts(), (Logins{{u"alice", u"a"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, QtUsbExportSourcesTest,
    ::testing::Values(
        SourcesCase{"NothingFound", false, false, nullptr, {"Orvane.exe", "Skype.exe"}, nullptr},
        SourcesCase{"SkypeWhereItsSetupSays", true, false, "Skype", {}, "skype installed"},
        SourcesCase{
            "SkypePathNamingTheExecutable", true, false, "Skype/Skype.exe", {"Skype.exe"}, nullptr},
        SourcesCase{
            "SkypeBesideTheProgramFirst", false, true, "Skype", {"Orvane.exe"}, "skype beside"}),
    [](const ::testing::TestParamInfo<SourcesCase>& row) { return row.param.name; });

TEST_F(QtUsbExportTest, ALoginThatIsNotAPlainFolderNameGetsNoProfileButKeepsItsRecord) {
    AddSources(true, true, true);
    MakeProfile(skypeData / "alice", "alice");
    MakeProfile(appData / "evil", "evil");  // what Skype's "../evil" would name
    const Entries evil = Snapshot(appData / "evil");
    StoreAccounts({{u"alice", u"a"}});

    // Added in this run and not saved: exported all the same.
    Expect({"click cmdAdd", "type txtuser ../evil", "type txtpass e", "type txtpass2 e",
            "click Command2", "list", "click Command1", "box Ok", "list", "click cmdCancel"},
           {Selected("../evil|alice", "../evil"), Closing(), Selected("../evil|alice", "../evil"),
            "end-process"});
    EXPECT_EQ(ExportedEntries(), Joined(SourceEntries(), ProfileEntries("alice")));
    EXPECT_EQ(ExportedAccounts(), (Logins{{u"alice", u"a"}, {u"../evil", u"e"}}));
    EXPECT_EQ(Snapshot(appData / "evil"), evil);
    EXPECT_FALSE(fs::exists(programFolder / "evil"));
}

// The warnings just before the copy leave Qt with no active window for a moment; the error
// window must still belong to the main window.
TEST_F(QtUsbExportTest, AFailedCopyShowsTheErrorWindowAndTheRunGoesOn) {
    AddSources(true, false, false);
    fs::create_directories(skypeData / "alice");
    ASSERT_EQ(mkfifo((skypeData / "alice" / "pipe").c_str(), 0600), 0);
    StoreAccounts({{u"alice", u"a"}});

    Expect({"click Command1", "box Ok", "box Ok", "box Ok", "box Ok", "box Ok", "list",
            "click cmdCancel"},
           {NotFound("Orvane.exe"), NotFound("Skype.exe"),
            "box Warning \"Error Copying File or Folder\" Ok default=Ok over=frmMain: Cannot "
            "copy '" +
                (skypeData / "alice" / "pipe").string() + "': It is neither a file nor a folder.",
            "box Warning \"Orvane Config\" Ok default=Ok over=frmMain: Some items were left out "
            "of " +
                ExportPath() + " or could not be removed from it:\\r\\n\\r\\n" +
                (skypeData / "alice" / "pipe").string() + ": could not be copied",
            Closing(), List("alice"), "end-process"});
    EXPECT_EQ(ExportedAccounts(), (Logins{{u"alice", u"a"}}));
}

TEST_F(QtUsbExportTest, AProfileNamedLikeTheAccountFileIsPassedOverAndTheAccountFileWritten) {
    AddSources(true, true, true);
    MakeProfile(skypeData / "ORVANE.USB", "ORVANE.USB");
    MakeProfile(skypeData / "alice", "alice");
    const Logins accounts{{u"ORVANE.USB", u"o"}, {u"alice", u"a"}};
    StoreAccounts(accounts);

    Expect({"click Command1", "box Ok", "list", "click cmdCancel"},
           {Closing(), List("alice|ORVANE.USB"), "end-process"});
    EXPECT_EQ(ExportedEntries(), Joined(SourceEntries(), ProfileEntries("alice")));
    EXPECT_EQ(ExportedAccounts(), accounts);
}

// File names are bytes: a program folder whose name is not UTF-8 is exported into all the same,
// by its own bytes.
TEST_F(QtUsbExportTest, AProgramFolderWhoseNameIsNotUtf8ExportsAsAnyOther) {
    const fs::path oddFolder = temp / "program\xFF";
    fs::create_directory(oddFolder);
    program = oddFolder / "orvane-config";
    fs::copy_file(ORVANE_QT_SCENARIO, program);
    programFolder = oddFolder;
    exportFolder = oddFolder / "Orvane-USB";
    AddSources(true, true, true);
    MakeProfile(skypeData / "alice", "alice");
    StoreAccounts({{u"alice", u"a"}});

    const ScenarioRun run =
        RunScenario(program.string(), {"click Command1", "box Ok", "list", "click cmdCancel"});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0].rfind(
                  "box Information \"Orvane_Config\" Ok default=Ok over=frmMain: Copy '", 0),
              0u)
        << run.lines[0];
    EXPECT_EQ(run.lines[1], List("alice"));
    EXPECT_EQ(ExportedEntries(), Joined(SourceEntries(), ProfileEntries("alice")));
    EXPECT_EQ(ExportedAccounts(), (Logins{{u"alice", u"a"}}));
    EXPECT_FALSE(fs::exists(temp / "program\xEF\xBF\xBD"));
}

// A program folder nobody may write: a read-only bind mount of it, the test's own. The chooser
// is answered with a folder that can be written, then with Cancel, then with one that cannot.
TEST_F(QtUsbExportTest, AProgramInAFolderNobodyMayWriteAsksWhereToMakeTheExport) {
    AddSources(true, true, true);
    MakeProfile(skypeData / "alice", "alice");
    StoreAccounts({{u"alice", u"a"}});
    const fs::path home = temp / "home";
    const fs::path stick = temp / "stick";
    const fs::path cdrom = temp / "cdrom";
    fs::create_directories(home);
    fs::create_directories(stick);
    fs::create_directories(cdrom);
    setenv("HOME", home.c_str(), 1);
    const ByteArray stored = StoredData();
    const Entries programBefore = Snapshot(programFolder);
    const ReadOnlyFolder readOnlyProgram(programFolder);
    if (!readOnlyProgram.failure().empty()) GTEST_SKIP() << readOnlyProgram.failure();
    const ReadOnlyFolder readOnlyCdrom(cdrom);
    if (!readOnlyCdrom.failure().empty()) GTEST_SKIP() << readOnlyCdrom.failure();
    const auto chooser = [](const fs::path& start) {
        return "chooser \"Where should Orvane-USB be made?\" folders start=" + start.string() +
               " over=frmMain";
    };

    exportFolder = stick / "Orvane-USB";
    Expect({"click Command1", "folder " + stick.string(), "box Ok", "list", "click cmdCancel"},
           {chooser(home), Closing(), List("alice"), "end-process"});
    EXPECT_EQ(ExportedEntries(), Joined(SourceEntries(), ProfileEntries("alice")));
    EXPECT_EQ(ExportedAccounts(), (Logins{{u"alice", u"a"}}));
    EXPECT_EQ(RegReadString(*store.Reopen(), kCurrentUser, u"Software\\Orvane Config",
                            u"UsbExportFolder", u""),
              Text(stick));

    // Cancel, in the chooser that now opens where the last export went: nothing more.
    const Entries stickBefore = Snapshot(stick);
    Expect({"click Command1", "folder Cancel", "list", "click cmdCancel"},
           {chooser(stick), List("alice"), "end-process"});
    EXPECT_EQ(Snapshot(stick), stickBefore);

    // A folder that cannot be written: one warning naming it, and the chooser again.
    Expect({"click Command1", "folder " + cdrom.string(), "box Ok", "folder Cancel", "list",
            "click cmdCancel"},
           {chooser(stick),
            "box Warning \"Orvane Config\" Ok default=Ok over=frmMain: " + cdrom.string() +
                " cannot be written. Choose another folder.",
            chooser(cdrom), List("alice"), "end-process"});
    EXPECT_TRUE(Snapshot(cdrom).empty());
    EXPECT_EQ(Snapshot(stick), stickBefore);
    EXPECT_EQ(Snapshot(programFolder), programBefore);
    EXPECT_EQ(StoredData(), stored);
}

// A packaged program's folder is the package manager's, even for root: here the test's folder
// stands in for /usr.
TEST_F(QtUsbExportTest, AProgramUnderThePackagedPrefixExportsWhereTheUserChooses) {
    AddSources(true, true, true);
    MakeProfile(skypeData / "alice", "alice");
    StoreAccounts({{u"alice", u"a"}});
    const fs::path stick = temp / "stick";
    fs::create_directories(stick);
    setenv("HOME", stick.c_str(), 1);
    setenv("ORVANE_SCENARIO_PACKAGED_PREFIX", temp.path().c_str(), 1);
    const Entries programBefore = Snapshot(programFolder);

    exportFolder = stick / "Orvane-USB";
    const ScenarioRun run = RunScenario(
        program.string(),
        {"click Command1", "folder " + stick.string(), "box Ok", "list", "click cmdCancel"});
    unsetenv("ORVANE_SCENARIO_PACKAGED_PREFIX");
    EXPECT_EQ(run.lines, (Lines{"chooser \"Where should Orvane-USB be made?\" folders start=" +
                                    stick.string() + " over=frmMain",
                                Closing(), List("alice"), "end-process"}));
    EXPECT_EQ(ExportedEntries(), Joined(SourceEntries(), ProfileEntries("alice")));
    EXPECT_EQ(Snapshot(programFolder), programBefore);
}

}  // namespace
}  // namespace orvane::testing
