// The main window's "USB Export" when the program's folder will not do: the folder chooser, its
// warning and Cancel, and the folder remembered in the program's own settings, with a scripted
// toolkit over the real settings store and a file system that says which folders can be written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/frmMain.h"
#include "export/PathSeparator.h"
#include "export/mdlmisc2.h"
#include "platform/Registry.h"
#include "store/AccountTable.h"
#include "store/StoredSettings.h"
#include "tests/support/NoFiles.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using testing::ScriptedForm;
using testing::ScriptedToolkit;
using testing::ShownChooser;
using testing::ShownMessage;
using testing::TestStore;

// The program's own key under the current user; the chosen folder is expected here under the value
// name below.
constexpr char16_t kOwnKey[] = u"Software\\Orvane Config";
constexpr char16_t kPlaceValue[] = u"UsbExportFolder";

std::u16string Sep() { return std::u16string(1, kPathSeparator); }

// `folder` + the separator + `name`.
std::u16string Join(std::u16string folder, const std::u16string& name) {
    folder += kPathSeparator;
    return folder += name;
}

// Folders by what they allow; every other path is missing. Whatever the export makes, copies or
// writes is written down instead of done.
class FoldersByAccess : public testing::NoFiles {
  public:
    // Returns the folder with a trailing separator. The access map and the expected closing text
    // use it without one, so the export is expected to drop that separator.
    std::u16string ProgramFolder() override { return programFolder + Sep(); }
    std::u16string PackagedProgramPrefix() override { return packagedPrefix; }
    // Any path not in the map is Missing, so a folder that has gone is made by erasing its entry.
    FolderAccess ProbeFolder(const std::u16string& folder) override {
        const auto found = access.find(folder);
        return found == access.end() ? FolderAccess::Missing : found->second;
    }
    void MakeFolder(const std::u16string& path) override { changes.push_back(u"mkdir " + path); }
    void WriteFileBytes(const std::u16string& path, const Bytes&) override {
        changes.push_back(u"write " + path);
    }
    // Records each source path and returns 0 for every operation.
    std::int32_t FileOperation(const ShellFileOperation& operation) override {
        for (const std::u16string& path : operation.from) changes.push_back(u"shell " + path);
        return 0;
    }

    std::u16string programFolder = Join(u"P", u"Orvane");
    std::u16string packagedPrefix;
    std::map<std::u16string, FolderAccess> access;
    std::vector<std::u16string> changes;
};

ChosenFolder Chosen(const std::u16string& folder) {
    return {ChosenFolder::Outcome::Chosen, folder};
}
ChosenFolder Cancelled() { return {ChosenFolder::Outcome::Cancelled, {}}; }

// SetUp leaves one account so the export has something to write. TearDown resets the shared table
// so no other test sees it.
class UsbExportChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAccountTable();
        AppendAccount(u"anna", u"pw");
    }
    void TearDown() override { ResetAccountTable(); }

    // Command1 is the main window's "USB Export" button.
    void Export() { window.Click(form, "Command1"); }

    std::u16string Remembered() {
        return RegReadString(store.registry(), kCurrentUser, kOwnKey, kPlaceValue, u"<none>");
    }

    // messagesBefore is the number of message boxes already shown when the chooser opened. It pins
    // how warnings and choosers alternate.
    static ShownChooser Chooser(const std::u16string& start, std::size_t messagesBefore) {
        return {kExportChooserTitle, start, messagesBefore};
    }
    static ShownMessage CannotBeWritten(const std::u16string& folder) {
        return {folder + u" cannot be written. Choose another folder.", MessageIcon::Warning,
                MessageButtons::Ok, u"Orvane Config"};
    }
    static ShownMessage Closing(const std::u16string& base) {
        return {u"Copy '" + base + Sep() +
                    u"Orvane-USB' to your USB stick, run Orvane.exe and have "
                    u"fun.",
                MessageIcon::Information, MessageButtons::Ok, kApplicationTitle};
    }

    std::u16string stick = Join(u"S", u"stick");
    std::u16string readOnly = Join(u"S", u"cdrom");
    TestStore store{{{kCurrentUser, u"Software\\Orvane"}, {kCurrentUser, kOwnKey}}};
    ScriptedToolkit toolkit;
    FoldersByAccess files;
    // Declared after toolkit, store and files, so these are built before the window that is given
    // them.
    frmMain window{Services{toolkit, store.registry(), files}};
    ScriptedForm form{frmMainDescription()};
};

}  // namespace
}  // namespace orvane

namespace orvane::testing {
// Lets a failing comparison print a chooser; each UTF-16 unit is narrowed to one char, which suits
// the plain paths used here.
void PrintTo(const ShownChooser& c, std::ostream* out) {
    *out << "chooser from \"" << std::string(c.start.begin(), c.start.end()) << "\" after "
         << c.messagesBefore << " boxes";
}
}  // namespace orvane::testing

namespace orvane {
namespace {

TEST_F(UsbExportChooserTest, AProgramFolderThatCanBeWrittenIsUsedWithoutAsking) {
    files.access[files.programFolder] = FolderAccess::Writable;

    Export();

    // The program's own folder is writable, so no chooser is shown and nothing is remembered.
    EXPECT_TRUE(toolkit.choosers.empty());
    ASSERT_FALSE(toolkit.messages.empty());
    EXPECT_EQ(toolkit.messages.back(), Closing(files.programFolder));
    EXPECT_EQ(Remembered(), u"<none>");
}

// Cancel at once, and Cancel after a folder that cannot be written: either way nothing is made,
// copied, written or remembered, and no box follows the chooser.
TEST_F(UsbExportChooserTest, CancelEndsTheExportHavingDoneNothing) {
    files.access[files.programFolder] = FolderAccess::ReadOnly;
    files.access[readOnly] = FolderAccess::ReadOnly;
    // The chooser's scripted answers, taken in order, one per chooser shown.
    toolkit.folders = {Cancelled()};

    Export();

    // With nothing remembered the chooser starts from an empty path, before any box.
    EXPECT_EQ(toolkit.choosers, (std::vector<ShownChooser>{Chooser(u"", 0)}));
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_TRUE(files.changes.empty());
    EXPECT_EQ(Remembered(), u"<none>");

    // Chooser records pile up across Export calls; messages need no clearing because the first
    // export showed none.
    toolkit.choosers.clear();
    toolkit.folders = {Chosen(readOnly), Cancelled()};

    Export();

    // After the refusal the chooser opens again at the rejected folder, with one box shown before
    // it.
    EXPECT_EQ(toolkit.choosers, (std::vector<ShownChooser>{Chooser(u"", 0), Chooser(readOnly, 1)}));
    EXPECT_EQ(toolkit.messages, std::vector<ShownMessage>{CannotBeWritten(readOnly)});
    EXPECT_TRUE(files.changes.empty());
    EXPECT_EQ(Remembered(), u"<none>");
}

TEST_F(UsbExportChooserTest, EachFolderThatCannotBeWrittenGetsOneWarningThenTheChooserAgain) {
    files.access[files.programFolder] = FolderAccess::ReadOnly;
    files.access[readOnly] = FolderAccess::ReadOnly;
    files.access[stick] = FolderAccess::Writable;
    const std::u16string gone = Join(u"S", u"gone");
    // The writable folder is chosen with a trailing separator; the closing text and the paths
    // below show it without one.
    toolkit.folders = {Chosen(readOnly), Chosen(gone), Chosen(stick + Sep())};

    Export();

    EXPECT_EQ(toolkit.choosers,
              (std::vector<ShownChooser>{Chooser(u"", 0), Chooser(readOnly, 1), Chooser(gone, 2)}));
    // Only the warnings and the closing box are checked by position; the two boxes between them
    // are not.
    ASSERT_EQ(toolkit.messages.size(), 5u) << "two warnings, Orvane.exe, Skype.exe, closing";
    EXPECT_EQ(toolkit.messages[0], CannotBeWritten(readOnly));
    EXPECT_EQ(toolkit.messages[1], CannotBeWritten(gone));
    EXPECT_EQ(toolkit.messages[4], Closing(stick));
    EXPECT_EQ(files.changes.front(), u"mkdir " + stick + Sep() + u"Orvane-USB");
    EXPECT_EQ(files.changes.back(),
              u"write " + stick + Sep() + u"Orvane-USB" + Sep() + u"orvane.usb");
}

// The chosen folder is remembered in the program's own key, never beside the launcher's data,
// and offered next time while it is there.
TEST_F(UsbExportChooserTest, TheChosenFolderIsOfferedNextTimeWhileItIsThere) {
    files.access[files.programFolder] = FolderAccess::ReadOnly;
    files.access[stick] = FolderAccess::Writable;
    toolkit.folders = {Chosen(stick), Chosen(stick)};

    Export();
    Export();

    EXPECT_EQ(Remembered(), stick);
    EXPECT_EQ(RegReadString(store.registry(), kCurrentUser, kSettingsKey, kPlaceValue, u"<none>"),
              u"<none>");
    ASSERT_EQ(toolkit.choosers.size(), 2u);
    EXPECT_EQ(toolkit.choosers[0].start, u"");
    // The second export starts where the first chose, because the value was stored.
    EXPECT_EQ(toolkit.choosers[1].start, stick);

    // Gone since: the chooser opens in the user's own folder.
    files.access.erase(stick);
    toolkit.folders = {Cancelled()};
    // Erasing the entry makes the stored folder Missing, so the chooser starts empty again.
    Export();
    EXPECT_EQ(toolkit.choosers.back().start, u"");
}

// A packaged program's folder belongs to the package manager, even where it can be written.
TEST_F(UsbExportChooserTest, AProgramUnderThePackagedPrefixAsksWhereverItCouldWrite) {
    struct Case {
        const char16_t* program;
        bool asks;
    };
    const std::u16string prefix = Sep() + u"usr";
    files.packagedPrefix = prefix;
    // The prefix counts only at the start of the path and only up to a separator or the end:
    // "/usrlocal/bin" and "/opt/usr" write to their own folder without asking.
    for (const Case& c : {Case{u"/usr/bin", true}, Case{u"/usr", true},
                          Case{u"/usrlocal/bin", false}, Case{u"/opt/usr", false}}) {
        std::u16string program = c.program;
        // Turns each '/' into the platform's separator, so the same cases read the same
        // everywhere.
        for (char16_t& unit : program) {
            if (unit == u'/') unit = kPathSeparator;
        }
        SCOPED_TRACE(std::string(program.begin(), program.end()));
        files.programFolder = program;
        files.access = {{program, FolderAccess::Writable}};
        // The fixture lives through the whole loop, so each case clears the choosers it counts.
        toolkit.choosers.clear();
        toolkit.folders = {Cancelled()};
        Export();
        EXPECT_EQ(toolkit.choosers.size(), c.asks ? 1u : 0u);
    }
}

TEST_F(UsbExportChooserTest, WithoutAChooserTheUserIsToldAndNothingIsDone) {
    files.access[files.programFolder] = FolderAccess::ReadOnly;
    toolkit.folders = {{ChosenFolder::Outcome::Unavailable, {}}};

    Export();

    // One warning with kNoChooserText is the only box, and no folder is made or file written.
    EXPECT_EQ(toolkit.messages,
              (std::vector<ShownMessage>{
                  {kNoChooserText, MessageIcon::Warning, MessageButtons::Ok, u"Orvane Config"}}));
    EXPECT_TRUE(files.changes.empty());
}

}  // namespace
}  // namespace orvane
