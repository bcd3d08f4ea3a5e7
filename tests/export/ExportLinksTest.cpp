// The USB export over links and long paths, on real files: nothing outside the export is
// removed or copied in, no loop is walked, and whatever was passed over is named before the
// closing message.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "export/PassedOverEntries.h"
#include "export/PlatformFileSystem.h"
#include "export/mdlmisc2.h"
#include "store/AccountTable.h"
#include "tests/support/ExportTestSupport.h"
#include "tests/support/NoFiles.h"

namespace orvane::testing {
namespace {

using Entries = std::map<std::string, std::string>;

constexpr char16_t kTitle[] = u"Orvane Config";

#ifdef _WIN32
// A copy leaves out every link: a stick's file system cannot hold one.
constexpr bool kCopiesLeaveLinksOut = true;
#else
constexpr bool kCopiesLeaveLinksOut = false;
#endif

class ExportLinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Wine's shell, walking a loop, has been seen removing entries of the current folder
        // once its paths grew too long: should a change ever hand it such a tree again, it
        // finds a folder of the test's own.
        fs::create_directories(temp.path() / "current");
        previousCurrent = fs::current_path();
        fs::current_path(temp.path() / "current");
        fs::create_directories(program);
        UseAppData(temp.path() / "appdata");
        fs::create_directories(outside / "folder");
        WriteFile(outside / "secret.txt", "not the export's");
        WriteFile(outside / "folder" / "precious.txt", "keep me");
        outsideBefore = Snapshot(outside);
        ResetAccountTable();
        store =
            std::make_unique<TestStore>(std::vector<StoreKey>{{kLocalMachine, u"Software\\Skype"}});
        OpenFiles();
    }

    void TearDown() override {
        fs::current_path(previousCurrent);
        ResetAccountTable();
        // Links first, so that the temporary tree's removal never meets one.
        for (auto link = links.rbegin(); link != links.rend(); ++link) {
            try {
                RemoveLink(*link);
            } catch (const std::exception&) {
            }
        }
    }

    void OpenFiles() {
        PlatformFileSystemOptions options;
        options.programFolder = Text(program) + Sep();
        options.longestPauseMilliseconds = 1;
        files = OpenPlatformFileSystem(options);
    }

    void UseAppData(const fs::path& appData) {
        skypeData = appData / "Skype";
        fs::create_directories(skypeData);
        SetVariable("APPDATA", Text(appData));
    }

    void Link(const fs::path& link, const fs::path& target) {
        MakeLink(link, target);
        links.push_back(link);
    }

    void AddSources() {
        WriteFile(skypeData / "shared.xml", "shared settings");
        WriteFile(program / "Orvane.exe", "launcher");
        WriteFile(program / "Skype.exe", "skype");
    }

    void AddProfile(const std::string& login) {
        fs::create_directories(skypeData / login / "chatsync");
        WriteFile(skypeData / login / "main.db", login + " main");
        WriteFile(skypeData / login / "chatsync" / "a.dat", login + " chat");
        AppendAccount(std::u16string(login.begin(), login.end()), u"pw");
    }

    void Run() { ExportToUsb(*files, store->registry(), messages, chooser); }

    fs::path ExportFolder() const { return program / "Orvane-USB"; }
    std::u16string ExportText() const { return Text(ExportFolder()); }

    ShownMessage Question() const { return ExistingFolderQuestion(ExportText()); }
    ShownMessage Closing() const { return ClosingMessage(ExportText()); }
    ShownMessage PassedOver(const std::vector<std::u16string>& lines,
                            const std::u16string& ending = {}) const {
        std::u16string text = u"Some items were left out of " + ExportText() +
                              u" or could not be removed from it:\r\n";
        for (const std::u16string& line : lines) text += u"\r\n" + line;
        if (!ending.empty()) text += u"\r\n\r\n" + ending;
        return {text, MessageIcon::Warning, MessageButtons::Ok, kTitle};
    }

    // What a fresh export of the sources and `profiles` holds.
    Entries FreshExport(const std::vector<std::string>& profiles) const {
        Entries entries = {
            {"Shared.xml", "shared settings"}, {"Orvane.exe", "launcher"}, {"Skype.exe", "skype"}};
        for (const std::string& login : profiles) {
            entries.merge(Entries{{login, "<dir>"},
                                  {login + "/main.db", login + " main"},
                                  {login + "/chatsync", "<dir>"},
                                  {login + "/chatsync/a.dat", login + " chat"}});
        }
        return entries;
    }

    Entries ExportedEntries() const {
        Entries entries = Snapshot(ExportFolder());
        entries.erase("orvane.usb");
        return entries;
    }

    // The old export's question, `profiles` exported afresh, and nothing else said.
    void ExpectAFreshExportOf(const std::vector<std::string>& profiles) const {
        EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{Question(), Closing()}));
        EXPECT_EQ(ExportedEntries(), FreshExport(profiles));
    }

    TempFolder temp;
    fs::path program = temp.path() / "program";
    fs::path skypeData = temp.path() / "appdata" / "Skype";
    fs::path outside = temp.path() / "outside";
    Entries outsideBefore;
    fs::path previousCurrent;
    std::vector<fs::path> links;
    std::unique_ptr<TestStore> store;
    std::unique_ptr<FileSystemApi> files;
    ScriptedMessages messages{MessageAnswer::No};
    ScriptedChooser chooser{ChosenFolder{}};  // the program's folder can be written: never asked
};

// A link made for a case: at a place inside a folder, to a folder or a file outside it or above
// it.
struct LinkCase {
    const char* name;
    const char* link;  // inside the folder the test puts it in
    const char* target;
    bool relative;  // `target` as written in the link, else a path in the outside folder
};

void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.name; }

std::string LinkCaseName(const ::testing::TestParamInfo<LinkCase>& row) { return row.param.name; }

// Runs the links of a table, each in an export of its own.
class LinkCaseTest : public ExportLinksTest, public ::testing::WithParamInterface<LinkCase> {
  protected:
    // Makes the case's link inside `folder` and returns where it is.
    fs::path LinkInside(const fs::path& folder) {
        const LinkCase& row = GetParam();
        const fs::path link = (folder / row.link).make_preferred();
        Link(link, row.relative ? fs::path(row.target) : outside / row.target);
        return link;
    }
};

// A link in an old export, at any depth.
class OldExportLinkTest : public LinkCaseTest {};

TEST_P(OldExportLinkTest, YesRemovesTheLinkAsALinkNeverWhatItPointsTo) {
    AddSources();
    AddProfile("anna");
    fs::create_directories(ExportFolder() / "old" / "deeper");
    WriteFile(ExportFolder() / "old" / "stale.txt", "stale");
    const fs::path link = LinkInside(ExportFolder());
    messages.answers = {MessageAnswer::Yes};

    Run();

    EXPECT_EQ(Snapshot(outside), outsideBefore);
    EXPECT_FALSE(fs::exists(ExportFolder() / "old" / "stale.txt"));
    if (LinksRemovableAsLinks()) {
        ExpectAFreshExportOf({"anna"});
    } else {
        // Wine opens what a Unix link points to: the link is left as it is, and named.
        EXPECT_EQ(messages.shown,
                  (std::vector<ShownMessage>{
                      Question(),
                      PassedOver({Text(link) +
                                  u": a link that could not be removed by itself, left as it is"}),
                      Closing()}));
        EXPECT_EQ(ReadFile(ExportFolder() / "anna" / "main.db"), "anna main");
        EXPECT_EQ(ReadFile(ExportFolder() / "Orvane.exe"), "launcher");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OldExportLinkTest,
    ::testing::Values(LinkCase{"ToAFolder", "to-outside", "folder", false},
                      LinkCase{"ToAFolderDeepDown", "old/deeper/to-outside", "folder", false},
                      LinkCase{"ToTheWholeOutsideFolder", "old/all", ".", false},
                      LinkCase{"LoopToTheFolderAbove", "old/deeper/up", "..", true},
                      LinkCase{"ToAFile", "secret-link.txt", "secret.txt", false}),
    LinkCaseName);

TEST_F(ExportLinksTest, ALinkLeftWhereAProfileGoesIsNeverCopiedThrough) {
    AddSources();
    AddProfile("anna");
    fs::create_directory(ExportFolder());
    const fs::path link = ExportFolder() / "anna";
    Link(link, outside / "folder");
    messages.answers = {MessageAnswer::Yes};

    Run();

    EXPECT_EQ(Snapshot(outside), outsideBefore);
    if (LinksRemovableAsLinks()) {
        ExpectAFreshExportOf({"anna"});
    } else {
        EXPECT_EQ(
            messages.shown,
            (std::vector<ShownMessage>{
                Question(),
                PassedOver({Text(link) + u": a link that could not be removed by itself, left as "
                                         u"it is",
                            Text(skypeData / "anna") + u": could not be copied"}),
                Closing()}));
    }
}

TEST_F(ExportLinksTest, AnOldExportThatIsALinkIsRemovedAsALinkOrNothingIsWritten) {
    AddSources();
    AddProfile("anna");
    Link(ExportFolder(), outside);
    messages.answers = {MessageAnswer::Yes};

    Run();

    EXPECT_EQ(Snapshot(outside), outsideBefore) << "nothing removed there, nothing written";
    if (LinksRemovableAsLinks()) {
        ExpectAFreshExportOf({"anna"});
    } else {
        EXPECT_EQ(messages.shown,
                  (std::vector<ShownMessage>{
                      Question(),
                      PassedOver({ExportText() +
                                  u": a link that could not be removed by itself, left as it is"},
                                 u"Nothing was exported. Remove the link, then export again.")}));
    }
}

// A profile holding a link: to a folder outside, to a file outside, or to a folder above it,
// which would loop.
class ProfileLinkTest : public LinkCaseTest {};

TEST_P(ProfileLinkTest, ALinkIsNeverFollowedIntoTheExport) {
    const LinkCase& row = GetParam();
    AddSources();
    AddProfile("anna");
    AddProfile("bob");
    const fs::path link = LinkInside(skypeData / "anna");

    Run();

    EXPECT_EQ(Snapshot(outside), outsideBefore);
    Entries expected = FreshExport({"anna", "bob"});
    if (kCopiesLeaveLinksOut) {
        EXPECT_EQ(messages.shown,
                  (std::vector<ShownMessage>{PassedOver({Text(link) + u": a link, left out"}),
                                             Closing()}));
    } else {
        // Kept as the link it is: what it points to stays where it is.
        expected[std::string("anna/") + row.link] = "<link>";
        EXPECT_EQ(messages.shown, std::vector<ShownMessage>{Closing()});
        EXPECT_EQ(fs::read_symlink(ExportFolder() / "anna" / row.link), fs::read_symlink(link));
    }
    EXPECT_EQ(ExportedEntries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProfileLinkTest,
    ::testing::Values(LinkCase{"ToAFolderOutside", "out", "folder", false},
                      LinkCase{"ToAFileOutside", "chatsync/secret.txt", "secret.txt", false},
                      LinkCase{"LoopToItsOwnFolder", "chatsync/loop", "..", true},
                      LinkCase{"LoopToSkypesFolder", "all", "../..", true}),
    LinkCaseName);

// Paths past the 260 characters that the Windows shell passes over without a word: in a
// profile, in the whole of Skype's folder, and in an old export to remove. Both builds export
// all of it.
struct LongPathCase {
    const char* name;
    bool longAppData;
    bool deepProfile;
    bool deepOldExport;
};

void PrintTo(const LongPathCase& row, std::ostream* out) { *out << row.name; }

class LongPathTest : public ExportLinksTest, public ::testing::WithParamInterface<LongPathCase> {};

// A folder name that makes a path 40 characters longer each time.
const std::string kLongName = "a-folder-name-of-forty-characters-long-x";

TEST_P(LongPathTest, EverythingIsExportedAndTheOldExportRemoved) {
    const LongPathCase& row = GetParam();
    if (row.longAppData) {
        fs::path appData = temp.path();
        for (int i = 0; i < 7; ++i) appData /= kLongName;
        UseAppData(appData);
        ASSERT_GT(Text(skypeData / "shared.xml").size(), 300u);
    }
    AddSources();
    AddProfile("anna");
    Entries expected = FreshExport({"anna"});
    if (row.deepProfile) {
        fs::path deep = skypeData / "anna";
        std::string relative = "anna";
        for (int i = 0; i < 8; ++i) {
            deep /= kLongName;
            relative += "/" + kLongName;
            fs::create_directory(deep);
            expected[relative] = "<dir>";
        }
        WriteFile(deep / "deep.dat", "far down");
        expected[relative + "/deep.dat"] = "far down";
        ASSERT_GT(Text(deep / "deep.dat").size(), 300u);
    }
    if (row.deepOldExport) {
        fs::path deep = ExportFolder();
        for (int i = 0; i < 8; ++i) deep /= kLongName;
        fs::create_directories(deep);
        WriteFile(deep / "stale.dat", "stale");
        messages.answers = {MessageAnswer::Yes};
    }

    Run();

    std::vector<ShownMessage> shown;
    if (row.deepOldExport) shown.push_back(Question());
    shown.push_back(Closing());
    EXPECT_EQ(messages.shown, shown);
    EXPECT_EQ(ExportedEntries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LongPathTest,
                         ::testing::Values(LongPathCase{"DeepProfile", false, true, false},
                                           LongPathCase{"LongAppData", true, false, false},
                                           LongPathCase{"DeepOldExport", false, false, true}),
                         [](const ::testing::TestParamInfo<LongPathCase>& row) {
                             return std::string(row.param.name);
                         });

// A file system whose copies each pass over the entries it is given for them.
class PassingOverFiles : public NoFiles {
  public:
    std::int32_t FileOperation(const ShellFileOperation& operation) override {
        if (operation.leftOut == nullptr) return 0;
        for (const LeftOutItem& item : passOver) operation.leftOut->push_back(item);
        return passOver.empty() ? 0 : 1;
    }
    std::vector<LeftOutItem> passOver;
};

TEST(PassedOverEntriesTest, TheWarningNamesTwentyEntriesAndCountsTheRest) {
    PassingOverFiles files;
    PassedOverEntries entries(files);
    ShellFileOperation removal;
    removal.function = kFoDelete;
    files.passOver = {{u"X\\old", LeftOutItem::Reason::Failed},
                      {u"X\\link", LeftOutItem::Reason::Link}};
    std::vector<LeftOutItem> callers;
    removal.leftOut = &callers;
    EXPECT_NE(entries.FileOperation(removal), 0);
    EXPECT_EQ(callers, files.passOver) << "the caller's own list is filled too";
    EXPECT_TRUE(entries.KeptLink(u"X\\link"));
    EXPECT_FALSE(entries.KeptLink(u"X\\old"));

    ShellFileOperation copy;
    copy.function = kFoCopy;
    files.passOver.clear();
    for (int i = 0; i < 20; ++i) {
        const std::string name = "f" + std::to_string(i);
        files.passOver.push_back(
            {u"S\\" + std::u16string(name.begin(), name.end()),
             i == 0 ? LeftOutItem::Reason::Link : LeftOutItem::Reason::Failed});
    }
    entries.FileOperation(copy);
    EXPECT_FALSE(entries.KeptLink(u"S\\f0")) << "a copy's link was left out, not kept";

    std::u16string expected =
        u"Some items were left out of X or could not be removed from it:\r\n"
        u"\r\nX\\old: could not be removed"
        u"\r\nX\\link: a link that could not be removed by itself, left as "
        u"it is"
        u"\r\nS\\f0: a link, left out";
    for (int i = 1; i <= 17; ++i) {
        const std::string name = "f" + std::to_string(i);
        expected +=
            u"\r\nS\\" + std::u16string(name.begin(), name.end()) + u": could not be copied";
    }
    expected += u"\r\n... and 2 more.\r\n\r\nThe end.";
    EXPECT_EQ(PassedOverText(u"X", entries.entries(), u"The end."), expected);
}

}  // namespace
}  // namespace orvane::testing
