// The Linux program end to end: the Qt windows, the account logic and the real SQLite store in a
// temporary folder. Save and Cancel really end the process, so every run is a child process (the
// scenario driver) that works the windows from a script and prints what it sees; the test checks
// that transcript, the exit code and what the store holds afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BuildSettings.h"
#include "app/FormDescription.h"
#include "app/FormLayout.h"
#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "platform/linux/StorePaths.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"
#include "tests/qt/ScenarioRun.h"
#include "tests/support/BindMount.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;
using testing::ReadFile;

// The commands that add one account through the dialog.
std::string Add(const std::string& login, const std::string& password) {
    return "click cmdAdd\ntype txtuser " + login + "\ntype txtpass " + password +
           "\ntype txtpass2 " + password + "\nclick Command2";
}

const std::string kNotice =
    "box Information \"Orvane_Config\" Ok default=Ok over=none: You *must* disable the 'Sign me "
    "in when Skype starts' feature in Skype, otherwise Orvane will not function correctly!";
const std::string kSaveQuestion =
    "box Question \"Orvane_Config\" YesNo default=Yes over=frmMain: Save Settings?";
const std::string kEmptyList = "list [] selected=none modify=off delete=off";
const std::string kEmptyDialog =
    "dialog \"Orvane - Add/Modify Account\" user=\"\" pass=\"\" pass2=\"\" focus=txtuser";

std::string DialogWarning(const std::string& text) {
    return "box Warning \"Orvane_Config\" Ok default=Ok over=frmLogin: " + text;
}

std::string List(const std::string& items) {
    return "list [" + items + "] selected=none modify=off delete=off";
}

// The list after an action on one of its accounts: that account selected.
std::string Selected(const std::string& items, const std::string& item) {
    return "list [" + items + "] selected=" + item + " modify=on delete=on";
}

class QtProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("QT_QPA_PLATFORM", "offscreen", 1); }

    // Runs the program and expects it to show exactly `expected`, then end with `exitCode`.
    void Expect(const std::vector<std::string>& script, const Lines& expected, int exitCode = 0) {
        const testing::ScenarioRun run = testing::RunScenario(ORVANE_QT_SCENARIO, script);
        EXPECT_EQ(run.lines, expected);
        EXPECT_EQ(run.exitCode, exitCode);
    }

    ByteArray StoredData() {
        return RegReadBinary(*store.Reopen(), kCurrentUser, kSettingsKey, u"Data", {});
    }
    std::u16string StoredText() { return DecryptText(StoredData(), GetPassPhrase()); }

    // Leaves the account table in the store as an earlier run's save would, and empties it.
    void StoreTheTable() {
        RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                       EncryptText(BuildAccountText(), GetPassPhrase()));
        ResetAccountTable();
    }

    testing::RuntimeFolder runtime;
    testing::TestStore store{testing::SettingsKeys()};
};

TEST_F(QtProgramTest, FirstStartShowsTheNoticeBeforeTheEmptyMainWindow) {
    Expect({"box Ok", "list", "click cmdCancel"}, {kNotice, kEmptyList, "end-process"});
    EXPECT_EQ(RegReadDword(*store.Reopen(), kCurrentUser, kSettingsKey, u"VC", 0), 1);
    EXPECT_EQ(StoredData(), Bytes{0});
}

TEST_F(QtProgramTest, SavedAccountsComeBackSortedAtTheNextStart) {
    Expect({"box Ok", "click cmdAdd", "dialog", "type txtuser   zebra ", "type txtpass z pw",
            "type txtpass2 z pw", "click Command2", "list", Add("éclair", "e1"), Add("Cherry", "c"),
            Add("apple", "a"), Add("eclair", "e2"), Add("Bob", "b"), "list", "click cmdSave"},
           {kNotice, kEmptyDialog, Selected("zebra", "zebra"),
            Selected("apple|Bob|Cherry|eclair|éclair|zebra", "Bob"), "end-process"});
    EXPECT_EQ(StoredText(),
              u"OVzebra\0z pw\0\0éclair\0e1\0\0Cherry\0c\0\0apple\0a\0\0eclair\0e2\0\0Bob\0b\0\0"s)
        << "table order, login trimmed, password as typed";
    EXPECT_EQ(RegReadDword(*store.Reopen(), kCurrentUser, kSettingsKey, u"DataVersion", 0), 1);

    Expect({"list", "click cmdCancel"},
           {List("apple|Bob|Cherry|eclair|éclair|zebra"), "end-process"});
}

// Another program saves while the window is open: Save keeps what it saved beside the window's
// changes, unasked, and asks only about an account changed differently on both sides, where
// Cancel writes nothing and keeps the window, and No keeps the other program's version.
TEST_F(QtProgramTest, ASaveMergesWhatAnotherProgramSavedAndAsksOnlyAboutAConflict) {
    const std::string conflict =
        "box Question \"Orvane_Config\" YesNoCancel default=Cancel over=frmMain: These accounts "
        "were changed both here and by another program since Orvane Config started: cleo. Keep "
        "the versions from this window?";
    Expect({"box Ok", Add("anna", "a"), "other-saves cleo c", "click cmdSave"},
           {kNotice, "end-process"});
    EXPECT_EQ(StoredText(), u"OVcleo\0c\0\0anna\0a\0\0"s) << "both kept, the store's first";

    Expect({"list", "select cleo", "click cmdDelete", "other-saves cleo x", "click cmdSave",
            "box Cancel", "list", "click cmdSave", "box No"},
           {List("anna|cleo"), conflict, Selected("anna", "anna"), conflict, "end-process"});
    EXPECT_EQ(StoredText(), u"OVcleo\0x\0\0"s)
        << "the other program's cleo, and its removal of anna";
}

TEST_F(QtProgramTest, AFewThousandSavedAccountsAreListedInOrderAndDeleteRefillsTheList) {
    // "acct0000" to "acct2999" in a shuffled table order, every seventh in capitals, and a
    // second "acct0000" that differs only in case and comes later in the table.
    std::vector<int> numbers(3000);
    for (int i = 0; i < 3000; ++i) numbers[static_cast<std::size_t>(i)] = i;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(9));
    std::vector<std::string> logins(3000);
    ResetAccountTable();
    for (const int n : numbers) {
        char login[16];
        std::snprintf(login, sizeof login, n % 7 == 0 ? "ACCT%04d" : "acct%04d", n);
        logins[static_cast<std::size_t>(n)] = login;
        AppendAccount(std::u16string(login, login + 8), u"pw");
    }
    AppendAccount(u"acct0000", u"later");
    StoreTheTable();
    std::string all = "ACCT0000|acct0000";  // equal without regard to case: table order
    std::string afterDelete = "acct0000";
    for (std::size_t n = 1; n < logins.size(); ++n) {
        all += "|" + logins[n];
        afterDelete += "|" + logins[n];
    }

    Expect(
        {"list", "select ACCT0000", "list", "click cmdDelete", "list", "click cmdCancel"},
        {List(all), Selected(all, "ACCT0000"), Selected(afterDelete, "acct0000"), "end-process"});
}

TEST_F(QtProgramTest, AFewHundredAccountsKeepTheActedOnAccountSelectedAndInView) {
    // "user000" to "user299" in a shuffled table order, and two logins equal but for case:
    // "twin" early in the table, "Twin" last.
    ResetAccountTable();
    for (int i = 0; i < 300; ++i) {
        char login[16];
        std::snprintf(login, sizeof login, "user%03d", i * 7 % 300);
        AppendAccount(std::u16string(login, login + 7), u"pw");
        if (i == 10) AppendAccount(u"twin", u"first");
    }
    AppendAccount(u"Twin", u"second");
    StoreTheTable();
    std::string all = "twin|Twin";  // equal without regard to case: table order
    std::string last = "aaa|Twin";
    for (int i = 0; i < 300; ++i) {
        char login[16];
        std::snprintf(login, sizeof login, "user%03d", i);
        all += std::string("|") + login;
        if (i != 200 && i != 290) last += std::string("|") + login;
        if (i == 150) last += "|user150a";
    }

    // Added amid the list, renamed from near its end to its top, deleted from its middle: each
    // time the account is selected where it now is, and scrolled to. Either row of the equal
    // logins acts on the first of them in table order.
    Expect({"list",
            Add("user150a", "pw"),
            "in-view",
            "select user290",
            "click cmdModify",
            "type txtuser aaa",
            "type txtpass pw",
            "type txtpass2 pw",
            "click Command2",
            "in-view",
            "select user200",
            "click cmdDelete",
            "in-view",
            "select Twin",
            "click cmdModify",
            "dialog",
            "click Command1",
            "select Twin",
            "click cmdDelete",
            "list",
            "click cmdCancel"},
           {List(all), "in-view user150a yes", "in-view aaa yes", "in-view user201 yes",
            "dialog \"Orvane - Add/Modify Account\" user=\"twin\" pass=\"first\" "
            "pass2=\"first\" focus=txtuser",
            Selected(last, "user000"), "end-process"});
}

TEST_F(QtProgramTest, TheDialogRefusesEachBadEntryWithItsWarning) {
    Expect(
        {"box Ok",
         "click cmdAdd",
         "click Command2",
         "box Ok",  // all empty
         "type txtuser    ",
         "click Command2",
         "box Ok",
         "dialog",  // spaces only: kept
         "type txtuser  alice ",
         "click Command2",
         "box Ok",
         "dialog",  // trimmed from here on
         "type txtpass   ",
         "type txtpass2   ",
         "click Command2",
         "box Ok",
         "type txtpass secret",
         "click Command2",
         "box Ok",
         "type txtpass2 Secret",
         "click Command2",
         "box Ok",
         "type txtpass2 secret",
         "click Command2",
         "list",
         "click cmdAdd",
         "type txtuser ALICE",
         "type txtpass x",
         "type txtpass2 x",
         "click Command2",
         "box Ok",
         "click Command1",
         "list",
         "click cmdCancel"},
        {kNotice, DialogWarning("Login missing. Without loginname, no auto-login....."),
         DialogWarning("Login missing. Without loginname, no auto-login....."),
         "dialog \"Orvane - Add/Modify Account\" user=\"   \" pass=\"\" pass2=\"\" focus=Command2",
         DialogWarning("Password field is empty..."),
         "dialog \"Orvane - Add/Modify Account\" user=\"alice\" pass=\"\" pass2=\"\" "
         "focus=Command2",
         DialogWarning("Password field is empty..."),
         DialogWarning("'Retype Password' field is empty..."),
         DialogWarning("The passwords did not match."), Selected("alice", "alice"),
         DialogWarning("Account ALICE already saved for autologin."), Selected("alice", "alice"),
         "end-process"});
}

TEST_F(QtProgramTest, ModifyPrefillsTheDialogAndChangesTheEntryInPlace) {
    Expect({"box Ok", Add("alice", "pw1"), Add("bob", "pw2"), "click cmdSave"},
           {kNotice, "end-process"});
    Expect({"list", "select alice", "list", "click cmdModify", "dialog", "type txtuser alicia",
            "type txtpass pw3", "type txtpass2 pw3", "click Command2", "list", "click cmdSave"},
           {List("alice|bob"), "list [alice|bob] selected=alice modify=on delete=on",
            "dialog \"Orvane - Add/Modify Account\" user=\"alice\" pass=\"pw1\" pass2=\"pw1\" "
            "focus=txtuser",
            Selected("alicia|bob", "alicia"), "end-process"});
    EXPECT_EQ(StoredText(), u"OValicia\0pw3\0\0bob\0pw2\0\0"s);
}

TEST_F(QtProgramTest, DeleteLastsOnlyWhenSaved) {
    Expect({"box Ok", Add("alice", "a"), Add("bob", "b"), "click cmdSave"},
           {kNotice, "end-process"});
    Expect({"select bob", "click cmdDelete", "list", "click cmdCancel"},
           {Selected("alice", "alice"), "end-process"});
    Expect({"list", "select bob", "click cmdDelete", "click cmdSave"},
           {List("alice|bob"), "end-process"});
    EXPECT_EQ(StoredText(), u"OValice\0a\0\0"s);

    Expect({"list", "select alice", "click cmdDelete", "list", "click cmdSave"},
           {List("alice"), kEmptyList, "end-process"});
    EXPECT_EQ(StoredData(), Bytes(2, 0)) << "no accounts left";
    Expect({"box Ok", "click cmdCancel"}, {kNotice, "end-process"});
}

TEST_F(QtProgramTest, TheCloseBoxAsksWhetherToSave) {
    struct Case {
        const char* answer;
        const char* ending;
        std::u16string stored;
    };
    for (const Case& c :
         {Case{"Yes", "end-process", u"OValice\0a\0\0"s}, Case{"No", "main-window-closed", u""}}) {
        SCOPED_TRACE(c.answer);
        Expect({"box Ok", Add("alice", "a"), "close", "box "s + c.answer},
               {kNotice, kSaveQuestion, c.ending});
        EXPECT_EQ(StoredText(), c.stored);
        // Leave the store as a first start finds it for the next case.
        store.registry().DeleteKey(kCurrentUser, kSettingsKey);
    }
}

TEST_F(QtProgramTest, CancelEndsWithoutSavingOrAsking) {
    Expect({"box Ok", Add("alice", "a"), "click cmdCancel"}, {kNotice, "end-process"});
    Expect({"box Ok", "list", "click cmdCancel"}, {kNotice, kEmptyList, "end-process"});
}

TEST_F(QtProgramTest, AYesWhoseSaveFailsLeavesTheWindowOpen) {
    ASSERT_TRUE(store.BreakWrites());
    Expect(
        {"box Ok", Add("alice", "a"), "close", "box Yes", "box Ok", "list", "click cmdCancel"},
        {kNotice, kSaveQuestion,
         "box Warning \"Orvane_Config\" Ok default=Ok over=frmMain: Settings could not be saved.",
         Selected("alice", "alice"), "end-process"});
}

// In the dialog Enter presses OK, with its checks, and Esc Cancel; Enter on a focused button
// presses that one. In the main window Esc asks as the close box does.
TEST_F(QtProgramTest, EnterPressesOkAndEscCancelsAndTheCloseBoxChangesNothing) {
    Expect({"box Ok",
            "click cmdAdd",
            "key txtuser Return",
            "box Ok",
            "type txtuser alice",
            "type txtpass a",
            "type txtpass2 a",
            "key txtpass2 Return",
            "list",
            "click cmdAdd",
            "type txtuser bob",
            "key txtuser Escape",
            "list",
            "click cmdAdd",
            "type txtuser bob",
            "key Command1 Return",
            "list",
            "click cmdAdd",
            "type txtuser bob",
            "close",
            "list",
            "key lst Escape",
            "box No"},
           {kNotice, DialogWarning("Login missing. Without loginname, no auto-login....."),
            Selected("alice", "alice"), Selected("alice", "alice"), Selected("alice", "alice"),
            Selected("alice", "alice"), kSaveQuestion, "main-window-closed"});
}

// The list from the keyboard: typing selects, Enter and a double click modify, Delete deletes
// and selects the next; Alt with a caption's key presses its button or moves to its box.
TEST_F(QtProgramTest, TheListAndTheAccessKeysWorkFromTheKeyboard) {
    RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                   EncryptText(u"OVcarl\0c\0\0bob\0b\0\0anna\0a\0\0bert\0t\0\0"s, GetPassPhrase()));
    const std::string dialogOf = "dialog \"Orvane - Add/Modify Account\" user=";
    Expect({"focus", "keys lst bo", "list", "key lst Delete", "list", "key lst Return", "dialog",
            "key txtpass Escape", "focus", "double-click anna", "dialog", "key txtuser Escape",
            "key lst Alt+A", "dialog", "key txtuser Alt+R", "focus", "key txtpass2 Escape", "list",
            "key lst Alt+S"},
           {"focus lst", Selected("anna|bert|bob|carl", "bob"), Selected("anna|bert|carl", "carl"),
            dialogOf + "\"carl\" pass=\"c\" pass2=\"c\" focus=txtuser", "focus lst",
            dialogOf + "\"anna\" pass=\"a\" pass2=\"a\" focus=txtuser", kEmptyDialog,
            "focus txtpass2", Selected("anna|bert|carl", "anna"), "end-process"});
    EXPECT_EQ(StoredText(), u"OVcarl\0c\0\0anna\0a\0\0bert\0t\0\0"s) << "Alt+S saved";
}

// Both windows as a screen reader finds them: every control that takes focus has a name and a
// role, no two share an access key, and the password boxes give out no password.
TEST_F(QtProgramTest, EveryControlIsNamedWithItsRoleAndAccessKeyAndPasswordsStayHidden) {
    RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                   EncryptText(u"OVbob\0b1\0\0Anna\0a1\0\0"s, GetPassPhrase()));
    const testing::ScenarioRun run =
        testing::RunScenario(ORVANE_QT_SCENARIO, {"select bob", "a11y", "focus", "click cmdModify",
                                                  "a11y", "key txtuser Escape", "click cmdCancel"});
    EXPECT_EQ(run.exitCode, 0);
    // One window's lines, up to "focus", then the other's.
    std::vector<Lines> windows(1);
    for (const std::string& line : run.lines) {
        if (line.rfind("a11y ", 0) == 0) windows.back().push_back(line);
        if (line.rfind("focus ", 0) == 0) windows.emplace_back();
    }
    ASSERT_EQ(windows.size(), 2u) << ::testing::PrintToString(run.lines);
    for (const Lines& window : windows) {
        std::set<std::string> keys;
        for (const std::string& line : window) {
            SCOPED_TRACE(line);
            EXPECT_EQ(line.find(" name=\"\""), std::string::npos) << "no name";
            EXPECT_NE(line.find(" focusable"), std::string::npos);
            const std::size_t key = line.find(" key=\"");
            const std::string shortcut = line.substr(key + 6, line.find('"', key + 6) - key - 6);
            if (!shortcut.empty()) {
                EXPECT_TRUE(keys.insert(shortcut).second) << "key used twice";
            }
            if (line.find(" protected") != std::string::npos) {
                EXPECT_EQ(line.find("b1"), std::string::npos) << "a password given out";
            }
        }
    }
    EXPECT_EQ(
        windows[0],
        (Lines{
            "a11y Picture1 role=link name=\"Orvane website\" key=\"\" value=\"\" focusable",
            "a11y lst role=list name=\"Following accounts are stored\" key=\"Alt+F\" "
            "value=\"Following accounts are stored\" focusable items=[Anna|bob] selected=bob",
            "a11y cmdAdd role=button name=\"Add\" key=\"Alt+A\" value=\"\" focusable",
            "a11y cmdModify role=button name=\"Modify\" key=\"Alt+M\" value=\"\" focusable",
            "a11y cmdDelete role=button name=\"Delete\" key=\"Alt+D\" value=\"\" focusable",
            "a11y cmdSave role=button name=\"Save\" key=\"Alt+S\" value=\"\" focusable",
            "a11y cmdCancel role=button name=\"Cancel\" key=\"Alt+C\" value=\"\" focusable",
            "a11y Command1 role=button name=\"USB Export\" key=\"Alt+U\" value=\"\" focusable"}));
    EXPECT_EQ(
        windows[1],
        (Lines{
            "a11y txtuser role=text name=\"Login\" key=\"Alt+L\" value=\"bob\" focusable",
            "a11y txtpass role=text name=\"Password\" key=\"Alt+P\" value=\"**\" focusable "
            "protected",
            "a11y txtpass2 role=text name=\"Retype Password\" key=\"Alt+R\" value=\"**\" "
            "focusable protected",
            "a11y Command1 role=button name=\"Cancel\" key=\"\" value=\"\" focusable",
            "a11y Command2 role=button name=\"OK\" key=\"Enter\" value=\"\" focusable default"}));
}

TEST_F(QtProgramTest, TheBannerOpensTheWebPageOnce) {
    std::string page;
    for (const char16_t c : std::u16string_view(build_settings::kWebsite)) {
        page += static_cast<char>(c);  // an address is ASCII
    }
    // Space on the focused banner opens the page, as a click does; Enter and a click later in
    // the run open nothing more.
    Expect({"box Ok", "key Picture1 Space", "list", "key Picture1 Return", "click Picture1", "list",
            "click cmdCancel"},
           {kNotice, "web " + page, kEmptyList, kEmptyList, "end-process"});
}

// The banner's picture and the window icon are read when first drawn, not at start-up: on a start
// that shows the list at once, the banner is drawn from its picture and still opens the page.
TEST_F(QtProgramTest, AFreshStartDrawsTheBannerFromItsPictureAndItOpensThePage) {
    RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                   EncryptText(u"OValice\0a\0\0"s, GetPassPhrase()));
    std::string page;
    for (const char16_t c : std::u16string_view(build_settings::kWebsite)) {
        page += static_cast<char>(c);  // an address is ASCII
    }
    const testing::TempFolder folder;
    const std::string shot = (folder / "main.png").string();
    Expect({"list", "shot frmMain " + shot, "click Picture1", "click cmdCancel"},
           {List("alice"), "web " + page, "end-process"});

    const QImage window(QString::fromStdString(shot));
    const QImage banner(QStringLiteral(ORVANE_ART_DIR "/banner.bmp"));
    ASSERT_FALSE(window.isNull());
    ASSERT_FALSE(banner.isNull());
    const ControlDescription* box = nullptr;
    for (const ControlDescription& control : frmMainDescription().controls) {
        if (control.name == "Picture1") box = &control;
    }
    ASSERT_NE(box, nullptr);
    const PixelRect rect = ControlRect(*box, kBaseDpi);  // the offscreen screen's DPI
    for (const QPoint point :
         {QPoint(0, 0), QPoint(128, 44), QPoint(rect.width - 1, rect.height - 1)}) {
        EXPECT_EQ(window.pixel(point + QPoint(rect.left, rect.top)), banner.pixel(point))
            << point.x() << "," << point.y();
    }
}

// The question comes before any window; No ends the program, with exit status 1, with the file as
// it was.
TEST_F(QtProgramTest, ADamagedStoreIsSetAsideOnlyOnYes) {
    const std::string file = std::getenv(kUserStoreVariable);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string damaged = "SQLite format 3 but not really\n";
    std::ofstream(file, std::ios::binary) << damaged;
    const std::string question =
        "box Question \"Orvane_Config\" YesNo default=Yes over=none: The file that holds the "
        "saved accounts is damaged. Start with an empty list? The damaged file is kept as " +
        file + ".damaged.";

    Expect({"box No"}, {question, "end-process"}, 1);
    EXPECT_EQ(ReadFile(file), damaged);
    EXPECT_FALSE(std::filesystem::exists(file + ".damaged"));

    Expect({"box Yes", "box Ok", "list", "click cmdCancel"},
           {question, kNotice, kEmptyList, "end-process"});
    EXPECT_EQ(ReadFile(file + ".damaged"), damaged);
    EXPECT_EQ(StoredData(), Bytes{0});
}

TEST_F(QtProgramTest, TheSessionEndingClosesEverythingWithoutAskingOrSaving) {
    Expect({"box Ok", Add("alice", "a"), "click cmdAdd", "dialog", "end-session"},
           {kNotice, kEmptyDialog, "main-window-closed"});
    EXPECT_EQ(StoredData(), Bytes{0});
}

// Two windows on one store: the later save would silently replace the earlier one's list.
// Each case starts a first copy on saved accounts, empties the store behind it (so that any load
// would write the first-run marker and show the notice), then starts a second copy.
class OneCopyTest : public QtProgramTest {
  protected:
    void SetUp() override {
        QtProgramTest::SetUp();
        Expect({"box Ok", Add("alice", "a"), "click cmdSave"}, {kNotice, "end-process"});
    }

    // A file whose making lets a first copy's `wait` go on.
    std::string Go() const { return (folder / "go").string(); }

    // Leaves the store as a first start finds it: a copy that read it would write.
    void EmptyTheStoreBehindTheWindow() {
        store.registry().DeleteKey(kCurrentUser, kSettingsKey);
        before = ReadFile(storeFile);
        ASSERT_FALSE(before.empty());
    }

    void ExpectStoreUntouched() {
        EXPECT_EQ(ReadFile(storeFile), before) << "the second start touched the store";
    }

    testing::TempFolder folder;
    const std::string storeFile = std::getenv(kUserStoreVariable);
    std::string before;
};

TEST_F(OneCopyTest, ASecondStartRestoresTheMinimisedFirstAndEndsWithoutReadingTheStore) {
    testing::ScenarioProcess first(ORVANE_QT_SCENARIO,
                                   {"list", "minimise", "forward", "list", "click cmdCancel"});
    ASSERT_TRUE(first.WaitForLine("minimised"));
    EmptyTheStoreBehindTheWindow();

    Expect({"box Ok", "list", "click cmdCancel"}, {"main-window-closed"});
    ExpectStoreUntouched();
    const testing::ScenarioRun run = first.Finish();
    EXPECT_EQ(run.lines,
              (Lines{List("alice"), "minimised", "forward", List("alice"), "end-process"}));
    EXPECT_EQ(run.exitCode, 0);
}

// The first-run notice stands before the first window: that is what comes forward.
TEST_F(OneCopyTest, ASecondStartDuringTheFirstsNoticeEndsQuietly) {
    store.registry().DeleteKey(kCurrentUser, kSettingsKey);
    testing::ScenarioProcess first(ORVANE_QT_SCENARIO,
                                   {"look", "wait " + Go(), "box Ok", "list", "click cmdCancel"});
    ASSERT_TRUE(first.WaitForLine(kNotice));
    before = ReadFile(storeFile);

    Expect({"box Ok", "list", "click cmdCancel"}, {"main-window-closed"});
    ExpectStoreUntouched();
    std::ofstream(Go()) << "";
    const testing::ScenarioRun run = first.Finish();
    EXPECT_EQ(run.lines, (Lines{kNotice, kNotice, kEmptyList, "end-process"}));
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(OneCopyTest, AFirstCopyThatDoesNotAnswerIsReportedAndNothingIsWritten) {
    testing::ScenarioProcess first(ORVANE_QT_SCENARIO,
                                   {"list", "wait " + Go(), "list", "click cmdCancel"});
    ASSERT_TRUE(first.WaitForLine(List("alice")));
    EmptyTheStoreBehindTheWindow();
    kill(first.Pid(), SIGSTOP);

    Expect({"box Ok", "box Ok", "list", "click cmdCancel"},
           {"box Information \"Orvane_Config\" Ok default=Ok over=none: Orvane Config is already "
            "open.",
            "main-window-closed"});
    ExpectStoreUntouched();
    kill(first.Pid(), SIGCONT);
    std::ofstream(Go()) << "";
    const testing::ScenarioRun run = first.Finish();
    EXPECT_EQ(run.lines, (Lines{List("alice"), List("alice"), "end-process"}));
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(OneCopyTest, AKilledCopyLeavesNothingThatBlocksTheNextStart) {
    {
        testing::ScenarioProcess first(ORVANE_QT_SCENARIO, {"list", "wait " + Go()});
        ASSERT_TRUE(first.WaitForLine(List("alice")));
        kill(first.Pid(), SIGKILL);
        EXPECT_EQ(first.Finish().exitCode, 128 + SIGKILL);
    }
    Expect({"list", "click cmdCancel"}, {List("alice"), "end-process"});
}

// The lock is the store file's, found by the file its path reaches: another file may have a
// window of its own, while the same file reached through a link, a roundabout path, a hard link
// or a bind mount may not.
TEST_F(OneCopyTest, OnlyTheSameStoreFileCountsAsOpen) {
    testing::TempFolder other, bound;
    std::filesystem::create_symlink(storeFile, other / "link.db");
    std::filesystem::create_hard_link(storeFile, other / "hard.db");
    const testing::BindMount mount(std::filesystem::path(storeFile).parent_path(), bound.path());
    ASSERT_EQ(mount.failure(), "");
    const std::filesystem::path file(storeFile);
    const std::string roundabout =
        (file.parent_path() / ".." / file.parent_path().filename() / "." / file.filename())
            .string();
    struct Case {
        std::string name;
        std::string store;
        std::vector<std::string> script;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"another store",
         (other / "user.db").string(),
         {"box Ok", "list", "click cmdCancel"},
         {kNotice, kEmptyList, "end-process"}},
        {"through a link",
         (other / "link.db").string(),
         {"list", "click cmdCancel"},
         {"main-window-closed"}},
        {"through dots", roundabout, {"list", "click cmdCancel"}, {"main-window-closed"}},
        {"through a hard link",
         (other / "hard.db").string(),
         {"list", "click cmdCancel"},
         {"main-window-closed"}},
        {"through a bind mount",
         (bound / file.filename()).string(),
         {"list", "click cmdCancel"},
         {"main-window-closed"}},
    };
    testing::ScenarioProcess first(ORVANE_QT_SCENARIO, {"list", "wait " + Go(), "click cmdCancel"});
    ASSERT_TRUE(first.WaitForLine(List("alice")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv(kUserStoreVariable, c.store.c_str(), 1);
        Expect(c.script, c.expected);
    }
    setenv(kUserStoreVariable, storeFile.c_str(), 1);
    std::ofstream(Go()) << "";
    const testing::ScenarioRun run = first.Finish();
    EXPECT_EQ(run.lines, (Lines{List("alice"), "end-process"}));
    EXPECT_EQ(run.exitCode, 0);
}

// A link to a file not made yet: the first start makes the file where the link points, and a
// later start, through the link or straight to the file, finds the first window.
TEST_F(OneCopyTest, AStoreThroughALinkToAFileNotMadeYetHasOneWindow) {
    testing::TempFolder other;
    const std::string link = (other / "link.db").string();
    std::filesystem::create_symlink("user.db", link);
    setenv(kUserStoreVariable, link.c_str(), 1);
    testing::ScenarioProcess first(ORVANE_QT_SCENARIO,
                                   {"box Ok", "list", "wait " + Go(), "click cmdCancel"});
    ASSERT_TRUE(first.WaitForLine(kEmptyList));
    ASSERT_TRUE(std::filesystem::exists(other / "user.db")) << "made where the link points";
    for (const std::string& path : {link, (other / "user.db").string()}) {
        SCOPED_TRACE(path);
        setenv(kUserStoreVariable, path.c_str(), 1);
        Expect({"list", "click cmdCancel"}, {"main-window-closed"});
    }
    setenv(kUserStoreVariable, storeFile.c_str(), 1);
    std::ofstream(Go()) << "";
    const testing::ScenarioRun run = first.Finish();
    EXPECT_EQ(run.lines, (Lines{kNotice, kEmptyList, "end-process"}));
    EXPECT_EQ(run.exitCode, 0);
}

// Started at the same moment, exactly one copy opens: the other finds it and ends.
TEST_F(OneCopyTest, OfTwoStartsAtOnceExactlyOneOpens) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(Go());
        // Both wait to close until one has ended, so that the winner cannot end first and let
        // the other open after it.
        const std::vector<std::string> script = {"list", "wait " + Go(), "click cmdCancel"};
        testing::ScenarioProcess one(ORVANE_QT_SCENARIO, script);
        testing::ScenarioProcess two(ORVANE_QT_SCENARIO, script);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!one.HasEnded() && !two.HasEnded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ofstream(Go()) << "";
        const testing::ScenarioRun runs[] = {one.Finish(), two.Finish()};
        const Lines opened = {List("alice"), "end-process"};
        const Lines ended = {"main-window-closed"};
        EXPECT_TRUE((runs[0].lines == opened && runs[1].lines == ended) ||
                    (runs[0].lines == ended && runs[1].lines == opened))
            << ::testing::PrintToString(runs[0].lines) << " / "
            << ::testing::PrintToString(runs[1].lines);
        EXPECT_EQ(runs[0].exitCode, 0);
        EXPECT_EQ(runs[1].exitCode, 0);
    }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A command may run while the window is open (no one-copy rule for it); the window's save then
// keeps its change beside the window's, unasked, whether Save or the close box's Yes saves.
TEST_F(OneCopyTest, ACommandBetweenTheWindowsLoadAndItsSaveIsKeptByTheSave) {
    struct Case {
        const char* name;
        std::vector<std::string> save;
        Lines shown;
    };
    const Case cases[] = {
        {"Save", {"click cmdSave"}, {List("alice"), "end-process"}},
        {"the close box", {"close", "box Yes"}, {List("alice"), kSaveQuestion, "end-process"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegWriteBinary(*store.Reopen(), kCurrentUser, kSettingsKey, u"Data",
                       EncryptText(u"OValice\0a\0\0"s, GetPassPhrase()));
        std::vector<std::string> script = {"list", "wait " + Go(), Add("bob", "b")};
        script.insert(script.end(), c.save.begin(), c.save.end());
        std::filesystem::remove(Go());
        testing::ScenarioProcess window(ORVANE_QT_SCENARIO, script);
        ASSERT_TRUE(window.WaitForLine(List("alice")));
        FILE* command = ::popen((std::string(ORVANE_PROGRAM) + " add carol").c_str(), "w");
        ASSERT_NE(command, nullptr);
        std::fputs("c\n", command);
        const int status = ::pclose(command);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(StoredText(), u"OValice\0a\0\0carol\0c\0\0"s);

        std::ofstream(Go()) << "";
        const testing::ScenarioRun run = window.Finish();
        EXPECT_EQ(run.lines, c.shown);
        EXPECT_EQ(StoredText(), u"OValice\0a\0\0carol\0c\0\0bob\0b\0\0"s)
            << "the command's account and the window's";
    }
}

}  // namespace
}  // namespace orvane
