// The USB export on real files: a program folder, an APPDATA and a registry of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "crypto/mdlAES.h"
#include "export/PlatformFileSystem.h"
#include "export/mdlmisc2.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "tests/crypto/RijndaelReference.h"
#include "tests/support/AccountRows.h"
#include "tests/support/ExportTestSupport.h"

namespace orvane::testing {
namespace {

using Entries = std::map<std::string, std::string>;
using Logins = std::vector<AccountRow>;

// Caption expected on the export's questions and warnings; the closing message uses
// kApplicationTitle instead.
constexpr char16_t kTitle[] = u"Orvane Config";
constexpr char16_t kOwnKey[] = u"Software\\Orvane Config";  // the program's own settings
// The chosen-folder test checks that this key is never created, so launcher-read values stay apart
// from the program's own settings.
constexpr char16_t kSettings[] = u"Software\\Orvane";       // the accounts, read by the launcher

// One export's surroundings: the program's folder, Skype's data folder under APPDATA, a Skype
// installation elsewhere, and the registry.
class ExportToUsbTest : public ::testing::Test {
  protected:
    // Everything lives under temp, so each test starts from empty folders, an empty account table
    // and a registry holding only the three keys given to TestStore.
    void SetUp() override {
        fs::create_directories(program);
        fs::create_directories(skypeData);
        fs::create_directories(installed);
        // skypeData is APPDATA/Skype, so the export's data lookup lands in the test's own tree.
        SetVariable("APPDATA", Text(temp.path() / "appdata"));
        // The account table is process-wide state (AccountCount, Accounts), so it is cleared both
        // here and in TearDown to keep rows from leaking between tests.
        ResetAccountTable();
        store =
            std::make_unique<TestStore>(std::vector<StoreKey>{{kLocalMachine, u"Software\\Skype"},
                                                              {kCurrentUser, kOwnKey},
                                                              {kCurrentUser, kSettings}});
        // Tests read registry->opened to tell whether the export looked up SkypePath. Setup writes
        // go to store->registry() directly and so are not counted.
        registry = std::make_unique<CountingRegistry>(store->registry());
        // As the platform reports it: with a trailing separator.
        OpenFiles(Text(program) + Sep());
    }

    void TearDown() override { ResetAccountTable(); }

    // Where Skype's own setup says it lives.
    void SetSkypePath(const std::u16string& folder) {
        WriteRegistryText(store->registry(), kLocalMachine, u"Software\\Skype\\Phone", u"SkypePath",
                          folder);
    }

    // SkypePath as another type than text, as other programs may leave it.
    void SetSkypePathOfType(std::uint32_t type, const Bytes& data) {
        RegKey key = kNoKey;
        // ASSERT returns from this void helper on failure, so SetValue is never tried with kNoKey.
        ASSERT_EQ(store->registry().CreateKey(kLocalMachine, u"Software\\Skype\\Phone", key),
                  kRegOk);
        EXPECT_EQ(store->registry().SetValue(key, u"SkypePath", type, data.data(),
                                             static_cast<std::uint32_t>(data.size())),
                  kRegOk);
        store->registry().CloseKey(key);
    }

    // Makes a new real file system and recorder on every call, dropping earlier calls and
    // probeAnswers. Tests that call it again set probeAnswers afterwards.
    void OpenFiles(const std::u16string& programFolder, const std::u16string& packagedPrefix = {}) {
        PlatformFileSystemOptions options;
        options.programFolder = programFolder;
        options.packagedProgramPrefix = packagedPrefix;
        options.feedback = &feedback;
        options.longestPauseMilliseconds = 1;  // the 500 ms asked for are in files->calls
        real = OpenPlatformFileSystem(options);
        files = std::make_unique<RecordingFileSystem>(*real);
    }

    // The export sees only the recorder, the counting registry and the scripted message and
    // chooser doubles, so every side effect can be checked afterwards.
    void Run() { ExportToUsb(*files, *registry, messages, chooser); }

    void AddSources(bool shared, bool launcher, bool skypeBeside) {
        // Written in Skype's lowercase spelling; the export names its copy Shared.xml.
        if (shared) WriteFile(skypeData / "shared.xml", "shared settings");
        if (launcher) WriteFile(program / "Orvane.exe", "launcher");
        if (skypeBeside) WriteFile(program / "Skype.exe", "skype beside");
    }

    // Contents derive from the login, so ProfileEntries can predict the exported copy and mixed-up
    // profiles show as wrong contents.
    void AddProfile(const std::string& login) {
        fs::create_directories(skypeData / login / "chatsync");
        WriteFile(skypeData / login / "main.db", login + " main");
        WriteFile(skypeData / login / "chatsync" / "a.dat", login + " chat");
    }

    // In Snapshot's format: relative '/' paths, with "<dir>" for folders.
    static Entries ProfileEntries(const std::string& login) {
        return {{login, "<dir>"},
                {login + "/main.db", login + " main"},
                {login + "/chatsync", "<dir>"},
                {login + "/chatsync/a.dat", login + " chat"}};
    }

    // A whole export of AddSources(true, true, true): the three files, the account list and the
    // profiles of `logins`.
    static Entries WholeExportEntries(std::initializer_list<std::string> logins) {
        // Keys use the exported spellings, not the source names.
        Entries entries = {{"Shared.xml", "shared settings"},
                           {"Orvane.exe", "launcher"},
                           {"Skype.exe", "skype beside"},
                           {"orvane.usb", AccountFileBytes()}};
        // merge moves only keys not yet present; profile paths never clash with the four file
        // names.
        for (const std::string& login : logins) entries.merge(ProfileEntries(login));
        return entries;
    }

    // What orvane.usb must hold for the table as it is now.
    static std::string AccountFileBytes() {
        // Built from the table as it is when called, so it must run after the test's AppendAccount
        // calls. Comparing bytes assumes EncryptText gives the same output for the same text and
        // phrase.
        const ByteArray data = EncryptText(BuildAccountText(), GetPassPhrase());
        return std::string(data->begin(), data->end());
    }

    // The accounts in orvane.usb, read back the way the launcher reads them.
    Logins ExportedAccounts(const fs::path& folder) {
        const std::string content = ReadFile(folder / "orvane.usb");
        const auto accounts = AccountsIn(Bytes(content.begin(), content.end()));
        // EXPECT rather than ASSERT, so an unreadable file records a failure and returns an empty
        // list, which makes the caller's comparison fail too.
        EXPECT_TRUE(accounts.has_value());
        return accounts.value_or(Logins{});
    }

    fs::path ExportFolder() const { return program / "Orvane-USB"; }
    // The way the export's messages spell the folder: one separator between the program folder and
    // Orvane-USB, and none after it.
    std::u16string ExportText() const { return Text(program) + Sep() + u"Orvane-USB"; }

    ShownMessage Question() const { return ExistingFolderQuestion(ExportText()); }
    ShownMessage LauncherWarning() const {
        // Warnings name the export folder with a trailing separator.
        return {
            u"Orvane.exe not found. You have to copy it by yourself into " + ExportText() + Sep(),
            MessageIcon::Warning, MessageButtons::Ok, kTitle};
    }
    ShownMessage SkypeWarning() const {
        return {
            u"Skype.exe not found. You have to copy it by yourself into " + ExportText() + Sep(),
            MessageIcon::Warning, MessageButtons::Ok, kTitle};
    }
    ShownMessage Closing() const { return ClosingMessage(ExportText()); }
    ShownMessage WriteFailure() const {
        return {u"Orvane-USB could not be written. Check that " + ExportText() +
                    u" can be written, then export again.",
                MessageIcon::Warning, MessageButtons::Ok, kTitle};
    }

    // Matches RecordingFileSystem's "copy FROM -> TO" line. A profile copy's target is the export
    // folder with a trailing separator, not a file name.
    std::u16string CopyCall(const fs::path& from, const std::u16string& to) const {
        return u"copy " + Text(from) + u" -> " + to;
    }

    // Declaration order matters: temp comes first so the paths below are built from it. files,
    // which refers to *real, is destroyed before real, and real, which points at feedback, goes
    // before feedback.
    TempFolder temp;
    fs::path program = temp.path() / "program";
    fs::path skypeData = temp.path() / "appdata" / "Skype";
    fs::path installed = temp.path() / "Skype install";
    std::unique_ptr<TestStore> store;
    std::unique_ptr<CountingRegistry> registry;
    RecordingFeedback feedback;
    std::unique_ptr<FileSystemApi> real;
    std::unique_ptr<RecordingFileSystem> files;
    ScriptedMessages messages{MessageAnswer::No};
    ScriptedChooser chooser{ChosenFolder{}};
};

TEST_F(ExportToUsbTest, FreshExportCopiesEverythingInOrderAndWritesTheAccountList) {
    AddSources(true, true, true);
    AddProfile("anna");
    AddProfile("Bob");
    // gone's profile folder exists, but its deleted account must keep it out of the export.
    AddProfile("gone");
    AppendAccount(u"anna", u"pw anna");
    AppendAccount(u"gone", u"pw gone");
    AppendAccount(u"carl", u"pw carl");  // no profile folder
    AppendAccount(u"Bob", u"pw Bob");
    // Leaves slot 1 empty and AccountCount at 3, the state checked after the run.
    DeleteAccount(u"gone");

    Run();

    // carl's missing profile produces no warning; only the closing message appears.
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
    const Entries expected = WholeExportEntries({"anna", "Bob"});
    EXPECT_EQ(Snapshot(ExportFolder()), expected);
    // Records follow table order, skipping the deleted slot.
    EXPECT_EQ(ExportedAccounts(ExportFolder()),
              (Logins{{u"anna", u"pw anna"}, {u"carl", u"pw carl"}, {u"Bob", u"pw Bob"}}));

    const std::u16string target = ExportText() + Sep();
    // Each of the three file copies is preceded by a 500 ms pause, profile copies are not, and the
    // account list is written last into the finished folder.
    EXPECT_EQ(files->calls,
              (std::vector<std::u16string>{
                  u"mkdir " + ExportText(), u"sleep 500",
                  CopyCall(skypeData / "shared.xml", target + u"Shared.xml"), u"sleep 500",
                  CopyCall(program / "Orvane.exe", target + u"Orvane.exe"), u"sleep 500",
                  CopyCall(program / "Skype.exe", target + u"Skype.exe"),
                  CopyCall(skypeData / "anna", target), CopyCall(skypeData / "Bob", target),
                  u"write " + target + u"orvane.usb"}));
    // The flags value is compared as a fixed number; every operation in this run is a copy with
    // one source and one target.
    for (const ShellFileOperation& operation : files->operations) {
        EXPECT_EQ(operation.flags, 272);
        EXPECT_EQ(operation.from.size(), 1u) << "one source per copy";
        EXPECT_EQ(operation.to.size(), 1u) << "one target per copy";
    }
    EXPECT_EQ(registry->opened, 0) << "Skype beside the program: the registry is not read";
    EXPECT_TRUE(feedback.errors.empty());
    // The program's folder was tried, left as it was, and nobody was asked for another.
    EXPECT_EQ(files->probed, std::vector<std::u16string>{Text(program)});
    for (const auto& [name, content] : Snapshot(program)) {
        EXPECT_EQ(name.find("orvane-probe"), std::string::npos) << name;
    }
    EXPECT_TRUE(chooser.shown.empty());
    // The table is read, not changed.
    EXPECT_EQ(AccountCount, 3);
    EXPECT_TRUE(Accounts[1].Login.empty());
}

// A program whose folder cannot be written (the probe answers as a read-only mount does) exports
// where the user chooses: every path and message names the chosen folder, and the program's
// folder is left as it was.
TEST_F(ExportToUsbTest, AChosenFolderTakesTheProgramFolderPlaceInEveryPathAndMessage) {
    // The program folder is reported as read-only, so the export asks the chooser for another
    // place.
    files->probeAnswers[Text(program)] = FolderAccess::ReadOnly;
    const fs::path chosen = temp.path() / "stick";
    // An existing Orvane-USB with content in the chosen folder triggers the delete question, which
    // is answered Yes; "old" is absent from the expected snapshot.
    fs::create_directories(chosen / "Orvane-USB" / "old");
    WriteFile(chosen / "Skype.exe", "skype in the chosen folder");
    AddProfile("anna");
    AppendAccount(u"anna", u"pw");
    // Returned with a trailing separator; the expected paths still hold a single separator before
    // Orvane-USB.
    chooser.answers = {{ChosenFolder::Outcome::Chosen, Text(chosen) + Sep()}};
    messages.answers = {MessageAnswer::Yes};
    const Entries programBefore = Snapshot(program);

    Run();

    const std::u16string exported = Text(chosen) + Sep() + u"Orvane-USB";
    EXPECT_EQ(chooser.shown,
              (std::vector<ShownChooser>{{u"Where should Orvane-USB be made?", u"", 0}}));
    // Order: the delete question, then the launcher warning (no Orvane.exe anywhere), then the
    // closing message. Skype.exe needs no warning because it sits in the chosen folder.
    EXPECT_EQ(
        messages.shown,
        (std::vector<ShownMessage>{
            {u"A Orvane-USB directory already exists. Procceding will delete *all* files "
             u"and directory in " +
                 exported + u".\r\n\r\nDelete 'Orvane-USB'?",
             MessageIcon::Question, MessageButtons::YesNo, kTitle},
            {u"Orvane.exe not found. You have to copy it by yourself into " + exported + Sep(),
             MessageIcon::Warning, MessageButtons::Ok, kTitle},
            {u"Copy '" + exported + u"' to your USB stick, run Orvane.exe and have fun.",
             MessageIcon::Information, MessageButtons::Ok, kApplicationTitle}}));
    Entries expected = {{"Skype.exe", "skype in the chosen folder"},
                        {"orvane.usb", AccountFileBytes()}};
    expected.merge(ProfileEntries("anna"));
    EXPECT_EQ(Snapshot(chosen / "Orvane-USB"), expected);
    EXPECT_EQ(Snapshot(program), programBefore);
    // Remembered in the program's own key, never among the values the launcher reads.
    EXPECT_EQ(RegReadString(store->registry(), kCurrentUser, kOwnKey, u"UsbExportFolder", u""),
              Text(chosen));
    RegKey key = kNoKey;
    // kSettings was never created, so opening it fails.
    EXPECT_NE(store->registry().OpenKey(kCurrentUser, kSettings, key), kRegOk);
    store->registry().CloseKey(key);
}

// A profile's own folder chosen as the export's place: that profile would be copied into itself.
// It is left out and named, and everything else is exported.
TEST_F(ExportToUsbTest, AProfileHoldingTheExportIsLeftOutAndNamed) {
    files->probeAnswers[Text(program)] = FolderAccess::ReadOnly;
    AddSources(true, true, true);
    AddProfile("anna");
    AddProfile("bob");
    AppendAccount(u"anna", u"pw anna");
    AppendAccount(u"bob", u"pw bob");
    // anna's own profile folder is the chosen place, so the export folder would sit inside the
    // profile being copied.
    const fs::path chosen = skypeData / "anna";
    chooser.answers = {{ChosenFolder::Outcome::Chosen, Text(chosen) + Sep()}};

    Run();

    const std::u16string exported = Text(chosen) + Sep() + u"Orvane-USB";
    EXPECT_EQ(messages.shown,
              (std::vector<ShownMessage>{{u"Some items were left out of " + exported +
                                              u" or could not be removed from it:\r\n\r\n" +
                                              Text(chosen) + u": could not be copied",
                                          MessageIcon::Warning, MessageButtons::Ok, kTitle},
                                         ClosingMessage(exported)}));
    // bob's profile and the three files are exported; anna's profile is absent.
    const Entries expected = WholeExportEntries({"bob"});
    EXPECT_EQ(Snapshot(chosen / "Orvane-USB"), expected);
    // anna's record still goes into the account list; only her folder is left out.
    EXPECT_EQ(ExportedAccounts(chosen / "Orvane-USB"),
              (Logins{{u"anna", u"pw anna"}, {u"bob", u"pw bob"}}));
}

// Sources are looked for where they always were first; the chosen folder only stands in for the
// program's when they are not there.
TEST_F(ExportToUsbTest, SourcesMissingBesideTheProgramAreTakenFromTheChosenFolder) {
    struct Case {
        const char* name;
        bool launcherBeside;
        bool skypeBeside;
        bool skypeInstalled;
        const char* exportedLauncher;
        const char* exportedSkype;
    };
    // Row one finds nothing beside the program and no registry entry, so both come from the chosen
    // folder. Row two finds both beside the program. Row three takes Skype from SkypePath ahead of
    // the chosen folder, while the launcher still comes from it.
    const Case cases[] = {
        {"OnlyInTheChosenFolder", false, false, false, "launcher chosen", "skype chosen"},
        {"BesideTheProgramFirst", true, true, false, "launcher", "skype beside"},
        {"SkypePathBeforeTheChosenFolder", false, false, true, "launcher chosen",
         "skype installed"},
    };
    const fs::path chosen = temp.path() / "launcher folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from empty folders. The SkypePath written in the last row stays in the
        // store, which is harmless only because no row follows it.
        fs::remove_all(program);
        fs::remove_all(chosen);
        fs::create_directories(program);
        fs::create_directories(chosen);
        AddSources(false, c.launcherBeside, c.skypeBeside);
        WriteFile(chosen / "Orvane.exe", "launcher chosen");
        WriteFile(chosen / "Skype.exe", "skype chosen");
        WriteFile(installed / "Skype.exe", "skype installed");
        if (c.skypeInstalled) SetSkypePath(Text(installed));
        // A new recorder per row, so probeAnswers must be set after this call.
        OpenFiles(Text(program));
        files->probeAnswers[Text(program)] = FolderAccess::ReadOnly;
        messages.shown.clear();
        // Given without a trailing separator, unlike the other tests, so that spelling is covered
        // as well.
        chooser.answers = {{ChosenFolder::Outcome::Chosen, Text(chosen)}};

        Run();

        // No question, because the chosen folder was emptied, and no warnings, because both files
        // were found.
        EXPECT_EQ(messages.shown.size(), 1u) << "the closing message alone";
        EXPECT_EQ(ReadFile(chosen / "Orvane-USB" / "Orvane.exe"), c.exportedLauncher);
        EXPECT_EQ(ReadFile(chosen / "Orvane-USB" / "Skype.exe"), c.exportedSkype);
        EXPECT_FALSE(fs::exists(program / "Orvane-USB"));
    }
}

TEST_F(ExportToUsbTest, ExistingFolderAndNoLeavesEverythingAlone) {
    AddSources(true, true, true);
    AddProfile("anna");
    AppendAccount(u"anna", u"pw");
    // The existing folder makes the export ask before doing anything.
    fs::create_directory(ExportFolder());
    WriteFile(ExportFolder() / "old.txt", "old");
    const Entries programBefore = Snapshot(program);
    const Entries dataBefore = Snapshot(temp.path() / "appdata");
    messages.answers = {MessageAnswer::No};

    Run();

    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Question()});
    // After No, no file system call is recorded and the registry is not opened.
    EXPECT_TRUE(files->calls.empty());
    EXPECT_EQ(registry->opened, 0);
    EXPECT_EQ(Snapshot(program), programBefore);
    EXPECT_EQ(Snapshot(temp.path() / "appdata"), dataBefore);
}

TEST_F(ExportToUsbTest, ExistingFolderAndYesStartsAfresh) {
    AddSources(true, true, true);
    AddProfile("anna");
    AppendAccount(u"anna", u"pw");
    // Stale nested content that a fresh export must not keep.
    fs::create_directories(ExportFolder() / "deleted account" / "sub");
    WriteFile(ExportFolder() / "deleted account" / "sub" / "main.db", "stale");
    // Longer than the new account file, so an overwrite in place would leave a tail and fail the
    // snapshot comparison.
    WriteFile(ExportFolder() / "orvane.usb", std::string(4096, 'x'));
    messages.answers = {MessageAnswer::Yes};

    Run();

    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{Question(), Closing()}));
    const Entries expected = WholeExportEntries({"anna"});
    EXPECT_EQ(Snapshot(ExportFolder()), expected);
    ASSERT_FALSE(files->operations.empty());
    // The removal comes first: a delete of the export folder itself, with no target; the flags are
    // compared as a fixed number.
    const ShellFileOperation& removal = files->operations.front();
    EXPECT_EQ(removal.function, kFoDelete);
    EXPECT_EQ(removal.flags, 276);
    EXPECT_EQ(removal.from, std::vector<std::u16string>{ExportText()});
    EXPECT_TRUE(removal.to.empty());
}

TEST_F(ExportToUsbTest, PlainFileNamedLikeTheFolderIsReplacedOnYes) {
    AddSources(true, true, true);
    // A plain file in the folder's place also gets the question and, after Yes, is replaced by a
    // folder.
    WriteFile(ExportFolder(), "not a folder");
    messages.answers = {MessageAnswer::Yes};

    Run();

    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{Question(), Closing()}));
    ASSERT_TRUE(fs::is_directory(ExportFolder()));
    EXPECT_EQ(ReadFile(ExportFolder() / "Orvane.exe"), "launcher");
    EXPECT_EQ(ReadFile(ExportFolder() / "orvane.usb"), AccountFileBytes());
}

TEST_F(ExportToUsbTest, FolderInAnotherLetterCaseIsNotRecognised) {
    AddSources(true, true, true);
    const fs::path lower = program / "orvane-usb";
    fs::create_directory(lower);
    WriteFile(lower / "keep.txt", "keep");
    WriteFile(lower / "Orvane.exe", "old launcher");
    WriteFile(lower / "orvane.usb", std::string(5000, 'o'));  // longer than the new one
    const Entries lowerBefore = Snapshot(lower);

    Run();

    // On both platforms the export does not treat the lowercase folder as its own, so no question
    // is asked.
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(program)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted by byte value, so '-' (0x2D) puts Orvane-USB before Orvane.exe ('.' is 0x2E), and the
    // capital S of Skype.exe sorts before the lowercase o of orvane-usb.
    std::sort(names.begin(), names.end());
#ifdef _WIN32
    // The file system ignores case: the run writes into that folder, which keeps its name, and
    // replaces entries of the same names without asking.
    EXPECT_EQ(names, (std::vector<std::string>{"Orvane.exe", "Skype.exe", "orvane-usb"}));
    EXPECT_EQ(Snapshot(lower), (Entries{{"keep.txt", "keep"},
                                        {"Orvane.exe", "launcher"},
                                        {"Shared.xml", "shared settings"},
                                        {"Skype.exe", "skype beside"},
                                        {"orvane.usb", AccountFileBytes()}}));
#else
    // Names differing in case are different folders: the other one is left as it was.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Orvane-USB", "Orvane.exe", "Skype.exe", "orvane-usb"}));
    EXPECT_EQ(Snapshot(lower), lowerBefore);
    EXPECT_EQ(ReadFile(ExportFolder() / "Orvane.exe"), "launcher");
#endif
}

// Where a row places Skype.exe, or what SkypePath holds.
enum class SkypeAt {
    Nowhere,
    Beside,
    InRegistryFolder,
    BesideAndInRegistryFolder,
    RegistryNamesExe,
    RegistryNumber,           // SkypePath a number
    RegistryExpandableFolder  // SkypePath names the folder, as an expandable string
};

// One row: the sources present, the warnings expected, the expected content of the exported
// Skype.exe, and whether the registry should be opened.
struct SourcesCase {
    const char* name;
    bool shared;
    bool launcher;
    SkypeAt skype;
    bool launcherWarning;
    bool skypeWarning;
    const char* copiedSkype;  // content of the exported Skype.exe, or nullptr for none
    bool registryRead;
};

// gtest prints a row by its name in failure output instead of as raw bytes.
void PrintTo(const SourcesCase& row, std::ostream* out) { *out << row.name; }

class ExportSourcesTest : public ExportToUsbTest,
                          public ::testing::WithParamInterface<SourcesCase> {};

TEST_P(ExportSourcesTest, CopiesWhatIsThereAndWarnsAboutWhatIsNot) {
    const SourcesCase& row = GetParam();
    // Both Beside kinds put Skype.exe next to the program.
    const bool beside =
        row.skype == SkypeAt::Beside || row.skype == SkypeAt::BesideAndInRegistryFolder;
    AddSources(row.shared, row.launcher, beside);
    // The installed copy always exists, so only the registry value decides whether it can be
    // reached.
    WriteFile(installed / "Skype.exe", "skype installed");
    if (row.skype == SkypeAt::InRegistryFolder || row.skype == SkypeAt::BesideAndInRegistryFolder) {
        SetSkypePath(Text(installed));
    } else if (row.skype == SkypeAt::RegistryNamesExe) {
        // The value names the exe itself rather than its folder; the row expects a warning and no
        // copy.
        SetSkypePath(Text(installed / "Skype.exe"));
    } else if (row.skype == SkypeAt::RegistryNumber) {
        // A DWORD of 1, in little-endian byte order.
        SetSkypePathOfType(kRegDword, Bytes{1, 0, 0, 0});
    } else if (row.skype == SkypeAt::RegistryExpandableFolder) {
        Bytes text;
        // UTF-16 little-endian with its terminating NUL: low byte, then high byte, so u'C'
        // (0x0043) becomes 0x43, 0x00.
        for (const char16_t unit : Text(installed) + u'\0') {
            text.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            text.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        SetSkypePathOfType(kRegExpandSz, text);
    }
    AppendAccount(u"anna", u"pw");

    Run();

    std::vector<ShownMessage> expected;
    // The launcher warning comes before the Skype warning, and the closing message is always last.
    if (row.launcherWarning) expected.push_back(LauncherWarning());
    if (row.skypeWarning) expected.push_back(SkypeWarning());
    expected.push_back(Closing());
    EXPECT_EQ(messages.shown, expected);

    Entries entries = {{"orvane.usb", AccountFileBytes()}};
    if (row.shared) entries["Shared.xml"] = "shared settings";
    if (row.launcher) entries["Orvane.exe"] = "launcher";
    if (row.copiedSkype != nullptr) entries["Skype.exe"] = row.copiedSkype;
    EXPECT_EQ(Snapshot(ExportFolder()), entries);
    // Compared as a flag: any number of opens counts as read.
    EXPECT_EQ(registry->opened > 0, row.registryRead);
    // Each file copy waits first.
    const auto count = [&](std::u16string_view prefix) {
        return std::count_if(files->calls.begin(), files->calls.end(),
                             [&](const std::u16string& call) { return call.starts_with(prefix); });
    };
    EXPECT_EQ(count(u"sleep 500"), count(u"copy "));
}

// Each row's name becomes the test's suffix. Only the rows with Skype beside the program expect
// the registry to stay unopened; every other row expects it opened even when it yields nothing
// usable.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExportSourcesTest,
    ::testing::Values(
        SourcesCase{"AllBesideTheProgram", true, true, SkypeAt::Beside, false, false,
                    "skype beside", false},
        SourcesCase{"NoSharedSettings", false, true, SkypeAt::Beside, false, false, "skype beside",
                    false},
        SourcesCase{"NoLauncher", true, false, SkypeAt::Beside, true, false, "skype beside", false},
        SourcesCase{"SkypeFromItsRegistryEntry", true, true, SkypeAt::InRegistryFolder, false,
                    false, "skype installed", true},
        SourcesCase{"SkypeBesideWinsOverTheRegistry", true, true,
                    SkypeAt::BesideAndInRegistryFolder, false, false, "skype beside", false},
        SourcesCase{"RegistryNamingTheExeItself", true, true, SkypeAt::RegistryNamesExe, false,
                    true, nullptr, true},
        SourcesCase{"NoSkypeAnywhere", true, true, SkypeAt::Nowhere, false, true, nullptr, true},
        // Only text is taken as the folder; anything else stands for no entry.
        SourcesCase{"RegistryNumber", true, true, SkypeAt::RegistryNumber, false, true, nullptr,
                    true},
        SourcesCase{"RegistryExpandableString", true, true, SkypeAt::RegistryExpandableFolder,
                    false, true, nullptr, true},
        SourcesCase{"NeitherLauncherNorSkype", true, false, SkypeAt::Nowhere, true, true, nullptr,
                    true}),
    [](const ::testing::TestParamInfo<SourcesCase>& row) { return std::string(row.param.name); });

TEST_F(ExportToUsbTest, OnlyPlainLoginsHaveTheirProfileCopied) {
    AddSources(true, true, true);
    AddProfile("anna");
    // A wildcard login, if it were used as a pattern, would reach this folder; it must stay out of
    // the export.
    AddProfile("a1");  // what "a*" or "a?" would match
    // Beside Skype's folder, where the path-step logins such as "../outside" would lead.
    fs::create_directories(temp.path() / "appdata" / "outside");
    WriteFile(temp.path() / "appdata" / "outside" / "secret.txt", "not Skype's");
    // A real profile, a login without one, path steps in both separators, wildcards, a drive
    // prefix and reserved characters; only "anna" counts as a plain login with a folder.
    const std::vector<std::u16string> logins = {
        u"anna", u"nobody", u"..",  u".",    u"../outside", u"..\\outside", u"a*",
        u"a?",   u"C:x",    u"x|y", u"x\"y", u"x<y",        u"x>y"};
    Logins expectedAccounts;
    for (const std::u16string& login : logins) {
        AppendAccount(login, u"pw " + login);
        expectedAccounts.emplace_back(login, u"pw " + login);
    }

    Run();

    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
    const Entries expected = WholeExportEntries({"anna"});
    EXPECT_EQ(Snapshot(ExportFolder()), expected);
    // Every record is exported all the same.
    EXPECT_EQ(ExportedAccounts(ExportFolder()), expectedAccounts);
}

TEST_F(ExportToUsbTest, WithoutAppDataSkypeDataIsLookedForAtTheRoot) {
    // At the root of the current drive on Windows, below "/" on Linux.
    const std::u16string rootData = Sep() + u"Skype" + Sep();
    // A real folder there would enter the export and break the expected snapshot.
    if (fs::exists(fs::path(rootData))) GTEST_SKIP() << "this machine has a Skype folder there";
    AddSources(true, true, true);
    AddProfile("anna");
    AppendAccount(u"anna", u"pw");
    // Unset after AddProfile, so anna's folder under the test's APPDATA is no longer where the
    // export looks.
    UnsetVariable("APPDATA");

    Run();

    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
    // Neither shared.xml nor anna's profile is found at the root, so only the two files beside the
    // program and the account list are exported.
    EXPECT_EQ(Snapshot(ExportFolder()), (Entries{{"Orvane.exe", "launcher"},
                                                 {"Skype.exe", "skype beside"},
                                                 {"orvane.usb", AccountFileBytes()}}));
    const std::u16string beside = Text(program) + Sep();
    // Single lookups in order: the export folder, shared.xml, the launcher and Skype.exe; the root
    // Skype folder is listed once as a folder.
    EXPECT_EQ(files->listed,
              (std::vector<std::u16string>{ExportText(), rootData + u"shared.xml",
                                           beside + u"Orvane.exe", beside + u"Skype.exe"}));
    EXPECT_EQ(files->listedFolders, std::vector<std::u16string>{Sep() + u"Skype"});
}

TEST_F(ExportToUsbTest, TableOfDeletedEntriesOnlyExportsTheMagicAlone) {
    AddSources(true, true, true);
    AddProfile("anna");
    AppendAccount(u"anna", u"pw");
    DeleteAccount(u"anna");

    Run();

    // One block, read independently of the program's cipher: the length 5, then "OV" in its
    // byte form (O as a 4-byte word, the last character cut to its low byte), zero fill, under
    // the launcher's key (the first eight pass phrase characters, each followed by three zero
    // bytes) through the reference cipher.
    const Bytes plain =
        test::FromHex("05000000 4F000000 56 0000000000000000000000000000000000000000000000");
    // Guards the hex text: exactly one 32-byte block.
    ASSERT_EQ(plain.size(), 32u);
    const std::u16string phrase = GetPassPhrase();
    Bytes key;
    // Reads phrase[0..7], so the pass phrase must hold at least eight characters; the cast keeps
    // each character's low byte, and 8 × 4 bytes make a 32-byte key.
    for (std::size_t i = 0; i < 8; ++i) {
        key.insert(key.end(), {static_cast<std::uint8_t>(phrase[i]), 0, 0, 0});
    }
    const Bytes block = test::RefEncryptBlock(8, 8, key, plain);
    EXPECT_EQ(ReadFile(ExportFolder() / "orvane.usb"), std::string(block.begin(), block.end()));
    // The deleted account's profile is not copied.
    EXPECT_FALSE(fs::exists(ExportFolder() / "anna"));
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
}

// Another program's list may hold an account with an empty password, which the window shows.
// Its record would lose it and the account after it in orvane.usb: nothing is exported, and the
// account is named, by the window's export and the command line's alike.
TEST_F(ExportToUsbTest, AnAccountTheListCannotCarryIsNamedAndNothingIsExported) {
    AddSources(true, true, true);
    AddProfile("anna");
    // bea comes first with an empty password, so the refusal happens before anna's valid account
    // is reached.
    AppendAccount(u"bea", u"");
    AppendAccount(u"anna", u"pw");
    const ShownMessage refused{
        u"The account bea has no password, and an account without one cannot be exported. "
        u"Nothing was exported. Give it a password or delete it, then export again.",
        MessageIcon::Warning, MessageButtons::Ok, kTitle};

    Run();
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{refused});
    // Not even the export folder is made.
    EXPECT_FALSE(fs::exists(ExportFolder()));

    messages.shown.clear();
    // The command line's entry point, given the folder directly, refuses with the same message and
    // reports ExportOutcome::Refused.
    EXPECT_EQ(ExportToUsbIn(*files, *registry, messages, Text(program), false),
              ExportOutcome::Refused);
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{refused});
    EXPECT_FALSE(fs::exists(ExportFolder()));
}

TEST_F(ExportToUsbTest, FolderThatCannotBeMadeEndsInAWarningInsteadOfSuccess) {
    // Beneath a regular file nothing can be made, whoever runs the program.
    WriteFile(temp.path() / "plain file", "x");
    // Beneath a regular file this path does not exist and cannot be made, so only the export's
    // mkdir fails.
    program = temp.path() / "plain file" / "program";
    OpenFiles(Text(program));
    // Reported as writable, so no chooser is shown and the failure comes from making the folder
    // itself.
    files->probeAnswers[Text(program)] = FolderAccess::Writable;  // only Orvane-USB cannot be made
    WriteFile(skypeData / "shared.xml", "shared settings");
    AppendAccount(u"anna", u"pw");
    const Entries dataBefore = Snapshot(temp.path() / "appdata");

    Run();

    // The launcher and Skype warnings come first (nothing beside the program, no SkypePath), and
    // the write failure takes the closing message's place.
    EXPECT_EQ(messages.shown,
              (std::vector<ShownMessage>{LauncherWarning(), SkypeWarning(), WriteFailure()}));
    // The file in the way is left untouched.
    EXPECT_EQ(ReadFile(temp.path() / "plain file"), "x");
    EXPECT_EQ(Snapshot(temp.path() / "appdata"), dataBefore);
#ifndef _WIN32
    // The failed copy of the shared settings was shown in the shell's stead.
    ASSERT_EQ(feedback.errors.size(), 1u);
    EXPECT_NE(feedback.errors[0].find(u"shared.xml"), std::u16string::npos);
#endif
}

// A login spelt like one of the export's own entries, in any letter case, with a profile
// folder (or file) of that name in Skype's folder.
struct CollisionCase {
    const char* name;
    const char16_t* login;
    bool sharedSettings;  // Skype's shared.xml is there too (one folder cannot hold both names)
    bool profileIsFile;
};

void PrintTo(const CollisionCase& c, std::ostream* out) { *out << c.name; }

class ExportCollisionTest : public ExportToUsbTest,
                            public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(ExportCollisionTest, ProfileNamedLikeAnEntryOfTheExportIsPassedOver) {
    const CollisionCase& c = GetParam();
    const std::u16string login = c.login;
    AddSources(c.sharedSettings, true, true);
    // The profile is named exactly like the login, in the login's spelling.
    const fs::path profile = skypeData / fs::path(login);
    if (c.profileIsFile) {
        WriteFile(profile, std::string(5000, 'p'));  // longer than the account file
    } else {
        fs::create_directories(profile / "chatsync");
        WriteFile(profile / "main.db", "profile main");
    }
    AddProfile("anna");
    AppendAccount(u"anna", u"pw anna");
    // The colliding login comes after anna, so skipping it must not disturb the copy of anna
    // before it.
    AppendAccount(login, u"pw other");
    const Entries dataBefore = Snapshot(temp.path() / "appdata");

    Run();

    // Passing over a colliding profile produces no message, unlike a profile holding the export.
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
    Entries expected = {{"Orvane.exe", "launcher"},
                        {"Skype.exe", "skype beside"},
                        {"orvane.usb", AccountFileBytes()}};
    if (c.sharedSettings) expected["Shared.xml"] = "shared settings";
    expected.merge(ProfileEntries("anna"));
    EXPECT_EQ(Snapshot(ExportFolder()), expected);
    // The colliding account's record is still exported.
    EXPECT_EQ(ExportedAccounts(ExportFolder()),
              (Logins{{u"anna", u"pw anna"}, {login, u"pw other"}}));
    // No copy call names the profile at all.
    EXPECT_EQ(std::count(files->calls.begin(), files->calls.end(),
                         CopyCall(profile, ExportText() + Sep())),
              0);
    EXPECT_EQ(Snapshot(temp.path() / "appdata"), dataBefore);
    EXPECT_TRUE(feedback.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportCollisionTest,
    ::testing::Values(CollisionCase{"AccountFile", u"orvane.usb", true, false},
                      CollisionCase{"AccountFileInCapitals", u"ORVANE.USB", true, false},
                      CollisionCase{"AccountFileAsAFile", u"Orvane.Usb", true, true},
                      CollisionCase{"SharedSettings", u"Shared.xml", false, false},
                      CollisionCase{"SharedSettingsInSkypesSpelling", u"shared.xml", false, false},
                      CollisionCase{"Launcher", u"Orvane.exe", true, false},
                      CollisionCase{"LauncherInMixedCase", u"oRVANE.eXE", true, false},
                      CollisionCase{"Skype", u"Skype.exe", true, false},
                      CollisionCase{"SkypeInCapitals", u"SKYPE.EXE", true, true},
                      // Windows drops the dots at the end of a name.
                      CollisionCase{"AccountFileWithATrailingDot", u"orvane.usb.", true, false},
                      // Letters whose capitals are ASCII letters, as a file system may match them.
                      CollisionCase{"SkypeWithALongS", u"\u017Fkype.exe", true, false},
                      CollisionCase{"SkypeWithAKelvinSign", u"S\u212Aype.exe", true, false}),
    [](const ::testing::TestParamInfo<CollisionCase>& row) { return std::string(row.param.name); });

TEST_F(ExportToUsbTest, ProfilesAreLookedUpInOneListingOfSkypesFolder) {
    AddSources(true, true, true);
    AppendAccount(u"nobody", u"pw");  // no profile: found missing in the same listing
    // Fifty profiles: one lookup each would add fifty entries to files->listed.
    for (int i = 0; i < 50; ++i) {
        const std::string login = "user" + std::to_string(i);
        AddProfile(login);
        AppendAccount(std::u16string(login.begin(), login.end()), u"pw");
    }

    Run();

    // Skype's folder is listed exactly once for every profile lookup.
    EXPECT_EQ(files->listedFolders, std::vector<std::u16string>{Text(skypeData)});
    const std::u16string beside = Text(program) + Sep();
    EXPECT_EQ(files->listed,
              (std::vector<std::u16string>{ExportText(), Text(skypeData / "shared.xml"),
                                           beside + u"Orvane.exe", beside + u"Skype.exe"}))
        << "no profile listed alone";
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ReadFile(ExportFolder() / ("user" + std::to_string(i)) / "main.db"),
                  "user" + std::to_string(i) + " main");
    }
    // nobody is found missing in that one listing and gets no folder.
    EXPECT_FALSE(fs::exists(ExportFolder() / "nobody"));
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
}

TEST_F(ExportToUsbTest, WhenSkypesFolderCannotBeReadWholeEachProfileIsLookedUpAlone) {
    AddSources(true, true, true);
    AddProfile("anna");
    AddProfile("carl");
    AppendAccount(u"anna", u"pa");
    AppendAccount(u"nobody", u"pn");
    AppendAccount(u"carl", u"pc");
    // The whole-folder listing fails, forcing single lookups, and carl's own lookup fails as well.
    files->foldersUnreadable = true;
    files->unlistablePath = Text(skypeData / "carl");

    Run();

    // Each login, including the one without a profile and the one whose lookup fails, is looked up
    // exactly once.
    for (const char* login : {"anna", "nobody", "carl"}) {
        EXPECT_EQ(std::count(files->listed.begin(), files->listed.end(), Text(skypeData / login)),
                  1)
            << login;
    }
    // A lookup that fails still lets its copy go ahead.
    Entries expected = {{"Orvane.exe", "launcher"},
                        {"Skype.exe", "skype beside"},
                        {"Shared.xml", "shared settings"},
                        {"orvane.usb", AccountFileBytes()}};
    expected.merge(ProfileEntries("anna"));
    // carl is copied even though his lookup failed.
    expected.merge(ProfileEntries("carl"));
    EXPECT_EQ(Snapshot(ExportFolder()), expected);
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
}

#ifndef _WIN32

TEST_F(ExportToUsbTest, ProgramFolderWhoseNameIsNotUtf8IsExportedIntoByItsOwnBytes) {
    // 0xFF never occurs in valid UTF-8, so the folder's name has no exact UTF-16 form.
    program = temp.path() / "prog\xFF";
    fs::create_directories(program);
    // The text must map back to the same bytes, so the export lands in this folder and not in one
    // with a replaced character.
    const std::u16string programText = NameFromUtf8(program.string());
    OpenFiles(programText + u"/");
    AddSources(true, true, true);
    AddProfile("anna");
    AppendAccount(u"anna", u"pw");

    Run();

    const std::u16string exportText = programText + u"/Orvane-USB";
    const ShownMessage closing{
        u"Copy '" + exportText + u"' to your USB stick, run Orvane.exe and have fun.",
        MessageIcon::Information, MessageButtons::Ok, kApplicationTitle};
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{closing});
    const Entries expected = WholeExportEntries({"anna"});
    EXPECT_EQ(Snapshot(program / "Orvane-USB"), expected);
    EXPECT_FALSE(fs::exists(temp.path() / "prog\xEF\xBF\xBD")) << "U+FFFD in the byte's place";
}

TEST_F(ExportToUsbTest, ExportFolderThatCannotBeListedCountsAsExisting) {
    AddSources(true, true, true);
    // A link named Orvane-USB that points to itself.
    fs::create_symlink("Orvane-USB", ExportFolder());  // a loop: listing it fails

    messages.answers = {MessageAnswer::No};
    Run();
    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Question()});
    // After No, the link is left in place.
    EXPECT_TRUE(fs::is_symlink(ExportFolder()));

    messages.shown.clear();
    messages.answers = {MessageAnswer::Yes};
    Run();
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{Question(), Closing()}));
    // symlink_status checks the entry itself: after Yes the link has been replaced by a real
    // folder.
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(ExportFolder())));
    EXPECT_EQ(ReadFile(ExportFolder() / "orvane.usb"), AccountFileBytes());
}

TEST_F(ExportToUsbTest, ProfileThatCannotBeListedIsCopiedAllTheSame) {
    AddSources(true, true, true);
    // A self-pointing link stands in the profile's place, so listing it fails.
    fs::create_symlink("loop", skypeData / "loop");
    AppendAccount(u"loop", u"pw");

    Run();

    // The copy is attempted all the same.
    EXPECT_NE(std::find(files->calls.begin(), files->calls.end(),
                        CopyCall(skypeData / "loop", ExportText() + Sep())),
              files->calls.end());
    EXPECT_EQ(feedback.errors.size(), 1u);  // the shell's error window
    // and the export's own summary, before the closing message.
    const ShownMessage passedOver{u"Some items were left out of " + ExportText() +
                                      u" or could not be removed from it:\r\n\r\n" +
                                      Text(skypeData / "loop") + u": could not be copied",
                                  MessageIcon::Warning, MessageButtons::Ok, kTitle};
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{passedOver, Closing()}));
    // The account's record is still exported, though its profile is not.
    EXPECT_EQ(ExportedAccounts(ExportFolder()), (Logins{{u"loop", u"pw"}}));
}

#endif

}  // namespace
}  // namespace orvane::testing
