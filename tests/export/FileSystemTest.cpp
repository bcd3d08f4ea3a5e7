// The platform's file system and shell, and the program's helpers over them, on real files.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "export/GivenFiles.h"
#include "export/PlatformFileSystem.h"
#include "export/mdlmisc2.h"
#include "platform/Utf8.h"
#include "tests/support/ExportTestSupport.h"

namespace orvane::testing {
namespace {

// Each test gets a fresh temporary folder and the platform file system opened with a feedback
// recorder, whose totals and errors later show whether any shell call reported progress or
// failure.
class FileSystemTest : public ::testing::Test {
  protected:
    // `relative` written with "/", given with the platform's separator.
    std::u16string In(const std::string& relative) const {
        // make_preferred turns the "/" of `relative` into the platform's separator before the path
        // becomes UTF-16 text, so the same argument works on Windows and Linux.
        return Text((temp.path() / relative).make_preferred());
    }

    // Members are destroyed in reverse order, so `files` goes first, before the recorder it
    // reports to and the folder it works in.
    TempFolder temp;
    RecordingFeedback feedback;
    std::unique_ptr<FileSystemApi> files = OpenRealFiles(feedback);
};

#ifdef _WIN32
// On Windows a name is hidden by the attribute SetHidden sets, elsewhere by a leading dot, so the
// names differ by platform while the rows below stay the same.
constexpr char kHiddenFile[] = "hidden.dat";
constexpr char kHiddenFolder[] = "hiddenfolder";
#else
constexpr char kHiddenFile[] = ".hidden.dat";
constexpr char kHiddenFolder[] = ".hiddenfolder";
#endif

struct ListingCase {
    std::string path;  // below the test's folder, "/" standing for the separator
    bool foldersCount;
    std::string expected;
};

TEST_F(FileSystemTest, ListFirstNameCountsWhatTheShellListingCounts) {
    fs::create_directories(temp.path() / "data" / "Profile");
    fs::create_directories(temp.path() / "data" / kHiddenFolder);
    WriteFile(temp.path() / "data" / "shared.xml", "x");
    WriteFile(temp.path() / "data" / kHiddenFile, "x");
    SetHidden(temp.path() / "data" / kHiddenFile);
    SetHidden(temp.path() / "data" / kHiddenFolder);
#ifdef _WIN32
    // A system file is left out of a file listing on Windows just as a hidden one is, per the
    // system.dat row below.
    WriteFile(temp.path() / "data" / "system.dat", "x");
    SetSystem(temp.path() / "data" / "system.dat");
#else
    // On a case-sensitive file system these are two separate folders, so a listing must match the
    // exact case and not merely the first of them.
    fs::create_directories(temp.path() / "data" / "Orvane-USB");
    fs::create_directories(temp.path() / "data" / "orvane-usb");
#endif
    const std::string hidden = kHiddenFile;
    const std::string hiddenFolder = kHiddenFolder;
    const std::vector<ListingCase> rows = {
        {"data/shared.xml", false, "shared.xml"},
        {"data/sh?red.xml", false, "shared.xml"},
        {"data/*.xml", false, "shared.xml"},
        {"data/*", false, "shared.xml"},
        {"data/Profile", false, ""},
        {"data/Profile", true, "Profile"},
        {"data/Prof*", true, "Profile"},
        {"data/missing.xml", false, ""},
        {"no such folder/shared.xml", false, ""},
        {"data/shared.xml/below a file", false, ""},
        {"data/" + hidden, false, ""},
        {"data/" + hiddenFolder, true, ""},
        {"data/*.dat", false, ""},
        {"data", true, "data"},
#ifdef _WIN32
        {"data/SHARED.XML", false, "shared.xml"},  // case as stored
        // A name loses the dots and spaces at its end, as every Windows path does.
        {"data/Profile.", true, "Profile"},
        {"data/shared.xml ", false, "shared.xml"},
        {"data/system.dat", false, ""},
#else
        {"data/SHARED.XML", false, ""},
        // Two entries here, each listed as stored whichever the folder holds first.
        {"data/Orvane-USB", true, "Orvane-USB"},
        {"data/orvane-usb", true, "orvane-usb"},
        {"data/ORVANE-USB", true, ""},
#endif
    };
    for (const ListingCase& row : rows) {
        std::u16string path = Text(temp.path());
        path += kPathSeparator;
        // Each "/" becomes the separator and every other character is widened one to one, which
        // holds because every row's path is ASCII.
        for (const char c : row.path) path += c == '/' ? kPathSeparator : static_cast<char16_t>(c);
        SCOPED_TRACE(row.path);
        std::u16string name;
        EXPECT_NO_THROW(name = files->ListFirstName(path, row.foldersCount));
        EXPECT_EQ(name, std::u16string(row.expected.begin(), row.expected.end()));
        // FileExists is the same listing without folders, and never throws.
        EXPECT_EQ(FileExists(*files, path), !row.foldersCount && !row.expected.empty());

        // A name looked up in one listing of its folder is found just the same.
        const std::size_t slash = row.path.rfind('/');
        // For the "data" row rfind gives npos, slash + 1 wraps to 0 and `last` is the whole "data"
        // before the row is skipped.
        const std::string last = row.path.substr(slash + 1);
        // Rows without a folder part, and patterns, are skipped, because FirstName is checked here
        // only with a literal name.
        if (slash == std::string::npos || last.find_first_of("*?") != std::string::npos) continue;
        // Everything before the last separator: for "data/missing.xml" the listed folder is data,
        // for "no such folder/shared.xml" a folder that does not exist, and for the "below a file"
        // row the file shared.xml, each of which must still give a listing without throwing.
        const std::u16string folder = path.substr(0, path.rfind(kPathSeparator));
        EXPECT_NO_THROW(
            name = files->ListFolder(folder, row.foldersCount)->FirstName(Text(fs::path(last))));
        EXPECT_EQ(name, std::u16string(row.expected.begin(), row.expected.end()));
    }
}

// The snapshot taken before and compared after shows that trying whether a folder is writable
// leaves no file or folder behind.
TEST_F(FileSystemTest, ProbeFolderTriesTheFolderAndLeavesNothingBehind) {
    fs::create_directories(temp.path() / "open" / "inside");
    WriteFile(temp.path() / "open" / "file", "x");
    const auto before = Snapshot(temp.path());

    EXPECT_EQ(files->ProbeFolder(In("open")), FolderAccess::Writable);
    EXPECT_EQ(files->ProbeFolder(In("missing")), FolderAccess::Missing);
    // A file where the folder should be counts as Missing, and so does any path below that file.
    EXPECT_EQ(files->ProbeFolder(In("open/file")), FolderAccess::Missing);
    EXPECT_EQ(files->ProbeFolder(In("open/file/below")), FolderAccess::Missing);
    EXPECT_EQ(Snapshot(temp.path()), before);

#ifndef _WIN32
    // Modes would not stop the administrator the tests run as; a read-only mount stops anybody.
    // (Under Wine the mount is made outside the program: tests/win32/ReadOnlyExportTest.cpp.)
    const ReadOnlyFolder readOnly(temp.path() / "open");
    // Creating the mount can fail in the test's environment; the test is then skipped with the
    // reason, not failed.
    if (!readOnly.failure().empty()) GTEST_SKIP() << "read-only case: " << readOnly.failure();
    EXPECT_EQ(files->ProbeFolder(In("open")), FolderAccess::ReadOnly);
    // A folder below the mount is just as read-only, even though its own modes would allow
    // writing.
    EXPECT_EQ(files->ProbeFolder(In("open/inside")), FolderAccess::ReadOnly);
    EXPECT_EQ(Snapshot(temp.path()), before);
#endif
}

TEST_F(FileSystemTest, PackagedProgramsLiveUnderUsrOnLinuxAndNowhereOnWindows) {
#ifdef _WIN32
    EXPECT_EQ(files->PackagedProgramPrefix(), u"");
#else
    EXPECT_EQ(files->PackagedProgramPrefix(), u"/usr");
    // Overriding the prefix in the options makes the Linux file system report the given folder
    // instead of "/usr".
    PlatformFileSystemOptions options;  // as the tests give one
    options.packagedProgramPrefix = In("prefix");
    EXPECT_EQ(OpenPlatformFileSystem(options)->PackagedProgramPrefix(), In("prefix"));
#endif
}

TEST_F(FileSystemTest, FileExistsIsFalseForAFolder) {
    fs::create_directory(temp.path() / "folder");
    // FileExists lists without folders, so an existing folder with exactly that name still answers
    // false.
    EXPECT_FALSE(FileExists(*files, In("folder")));
}

// A folder held for the export and then swapped for a link to another folder: nothing written
// to its path afterwards reaches that other folder (on Linux it goes on into the held folder, on
// Windows it is refused), and the swap is seen. A link or a file is never held, and nothing is
// written where the hold found nothing, whatever appears there later.
TEST_F(FileSystemTest, WritesIntoAHeldFolderNeverReachWhatTookItsPlace) {
    const fs::path made = temp.path() / "made", moved = temp.path() / "moved";
    const fs::path other = temp.path() / "other";
    fs::create_directories(made);
    fs::create_directories(other);
    WriteFile(temp.path() / "source.txt", "copied");
    // The hold is asserted, since every check after it assumes the folder is held.
    ASSERT_EQ(files->HoldFolder(In("made")), FolderHold::Held);
    EXPECT_TRUE(files->HeldFolderInPlace());
    std::error_code refused;
    // The rename may be refused, as on Windows while the folder is held; the error code keeps it
    // from throwing and picks which branch runs.
    fs::rename(made, moved, refused);
    if (!refused) {
        // The old path now leads to `other`, so anything that followed the path instead of the
        // held folder would land there.
        MakeLink(made, other);
        EXPECT_FALSE(files->HeldFolderInPlace());
        // Each write may throw, where it is refused; the only requirement is that nothing reaches
        // `other`.
        try {
            files->WriteFileBytes(In("made/orvane.usb"), Bytes{1, 2});
        } catch (const FileSystemError&) {
        }
        try {
            files->MakeFolder(In("made/profile"));
        } catch (const FileSystemError&) {
        }
        // The trailing separator makes the target a folder to copy into, under the source's own
        // name.
        std::u16string source = In("source.txt"), target = In("made") + Sep();
        ShellCopy(*files, source, target);
        EXPECT_TRUE(fs::is_empty(other));
#ifndef _WIN32
        EXPECT_EQ(Snapshot(moved),
                  (std::map<std::string, std::string>{{"orvane.usb", std::string("\x01\x02", 2)},
                                                      {"profile", "<dir>"},
                                                      {"source.txt", "copied"}}));
#endif
        // The link is removed before release so the later holds start from a clean folder.
        RemoveLink(made);
    } else {
        // Windows itself keeps the held folder where it is.
        EXPECT_TRUE(files->HeldFolderInPlace());
    }
    files->ReleaseFolder();

    MakeLink(temp.path() / "linked", other);
    // A link to a folder is reported as NotAFolder instead of being held through.
    EXPECT_EQ(files->HoldFolder(In("linked")), FolderHold::NotAFolder);
    RemoveLink(temp.path() / "linked");
    WriteFile(temp.path() / "file", "x");
    EXPECT_EQ(files->HoldFolder(In("file")), FolderHold::NotAFolder);
    EXPECT_EQ(files->HoldFolder(In("absent")), FolderHold::Missing);
    // The hold found nothing at "absent"; a link appearing there afterwards must not make the
    // write go through into `other`.
    MakeLink(temp.path() / "absent", other);
    EXPECT_THROW(files->WriteFileBytes(In("absent/orvane.usb"), Bytes{1}), FileSystemError);
    EXPECT_TRUE(fs::is_empty(other));
    files->ReleaseFolder();
    RemoveLink(temp.path() / "absent");
}

TEST_F(FileSystemTest, MakeFolderMakesOneFolderOrRaises) {
    files->MakeFolder(In("new"));
    EXPECT_TRUE(fs::is_directory(temp.path() / "new"));
    // A second call on the same name raises, so MakeFolder never quietly accepts an existing
    // folder.
    EXPECT_THROW(files->MakeFolder(In("new")), FileSystemError);
    WriteFile(temp.path() / "file", "x");
    EXPECT_THROW(files->MakeFolder(In("file")), FileSystemError);
    // A missing parent raises: exactly one folder is made, never the path above it.
    EXPECT_THROW(files->MakeFolder(Text(temp.path() / "missing" / "new")), FileSystemError);
    EXPECT_THROW(files->MakeFolder(Text(temp.path() / "file" / "new")), FileSystemError);
}

TEST_F(FileSystemTest, WriteFileBytesLeavesExactlyTheNewBytes) {
    const fs::path target = temp.path() / "orvane.usb";
    files->WriteFileBytes(Text(target), Bytes{1, 2, 3, 0, 5});
    // The expected string is given its length, 5, so the NUL at index 3 and the byte after it are
    // compared too.
    EXPECT_EQ(ReadFile(target), std::string("\x01\x02\x03\x00\x05", 5));

    WriteFile(target, std::string(1000, 'x'));
    // Writing 2 bytes over 1000 leaves exactly 2, so the old content is truncated and no tail
    // remains.
    files->WriteFileBytes(Text(target), Bytes{9, 8});
    EXPECT_EQ(ReadFile(target), "\x09\x08");

    files->WriteFileBytes(Text(target), Bytes{});
    EXPECT_EQ(ReadFile(target), "");
    // Only orvane.usb is in the folder, so writing leaves no temporary or side file.
    EXPECT_EQ(Snapshot(temp.path()), (std::map<std::string, std::string>{{"orvane.usb", ""}}));
}

TEST_F(FileSystemTest, WriteFileBytesThatFailsLeavesNothingBehind) {
    fs::create_directories(temp.path() / "orvane.usb");
    WriteFile(temp.path() / "orvane.usb" / "inside", "kept");
    // A folder where the file should go makes the write raise, with the folder and its content
    // left as they were.
    EXPECT_THROW(files->WriteFileBytes(In("orvane.usb"), Bytes{1}), FileSystemError);
    EXPECT_EQ(Snapshot(temp.path()), (std::map<std::string, std::string>{
                                         {"orvane.usb", "<dir>"}, {"orvane.usb/inside", "kept"}}));

    EXPECT_THROW(files->WriteFileBytes(Text(temp.path() / "missing" / "orvane.usb"), Bytes{1}),
                 FileSystemError);
}

TEST_F(FileSystemTest, ShellCopyAppendsTwoNulsAndReplacesWithoutAsking) {
    WriteFile(temp.path() / "source.txt", "new");
    WriteFile(temp.path() / "target.txt", "old content, longer");
    std::u16string source = In("source.txt");
    std::u16string target = In("target.txt");
    const std::u16string sourceBefore = source;
    const std::u16string targetBefore = target;

    // Both strings are taken by reference and each is ended in place with two NULs, so callers see
    // them grow by two characters.
    EXPECT_EQ(ShellCopy(*files, source, target), 0);

    EXPECT_EQ(source, sourceBefore + std::u16string(2, u'\0'));
    EXPECT_EQ(target, targetBefore + std::u16string(2, u'\0'));
    // The longer old content is replaced whole, without asking, not overwritten only at its start.
    EXPECT_EQ(ReadFile(temp.path() / "target.txt"), "new");

    // New strings are needed here because the earlier ones already carry the appended NULs.
    std::u16string fresh = In("source.txt");
    std::u16string created = In("created.txt");
    EXPECT_EQ(ShellCopy(*files, fresh, created), 0);
    EXPECT_EQ(ReadFile(temp.path() / "created.txt"), "new");
}

TEST_F(FileSystemTest, ShellCopyPutsAFolderInsideTheTargetFolderUnderItsOwnName) {
    fs::create_directories(temp.path() / "Skype" / "anna" / "chatsync");
    WriteFile(temp.path() / "Skype" / "anna" / "main.db", "new db");
    WriteFile(temp.path() / "Skype" / "anna" / "chatsync" / "a.dat", "chat");
    fs::create_directories(temp.path() / "out" / "anna");
    WriteFile(temp.path() / "out" / "anna" / "main.db", "old db, longer than the new");
    WriteFile(temp.path() / "out" / "anna" / "kept.txt", "kept");
    std::u16string source = Text(temp.path() / "Skype" / "anna");
    // With the trailing separator the source folder is copied into out as out/anna, merging with
    // the folder already there.
    std::u16string target = Text(temp.path() / "out") + Sep();

    EXPECT_EQ(ShellCopy(*files, source, target), 0);

    // kept.txt survives the merge while main.db is replaced, so a folder copy adds and overwrites
    // but never deletes.
    EXPECT_EQ(Snapshot(temp.path() / "out"),
              (std::map<std::string, std::string>{{"anna", "<dir>"},
                                                  {"anna/main.db", "new db"},
                                                  {"anna/kept.txt", "kept"},
                                                  {"anna/chatsync", "<dir>"},
                                                  {"anna/chatsync/a.dat", "chat"}}));
}

// A profile folder chosen as the export's place: the copy would land on its own source or
// inside it, and meet its own copy there as it walks. Nothing is copied; a folder whose name
// only begins with the source's is no part of it.
TEST_F(FileSystemTest, ShellCopyNeverLandsOnItsSourceOrInsideIt) {
    struct Case {
        std::string into;  // the folder copied into, below the test's folder
        bool copies;
    };
    // The first two targets lie inside the source and the third is its parent, where the copy
    // would land on anna itself; anna2 only shares the name's beginning and is a separate folder.
    const Case cases[] = {
        {"Skype/anna/Orvane-USB", false},
        {"Skype/anna/sub/deeper", false},
        {"Skype", false},  // onto the source itself
        {"Skype/anna2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.into);
        // The tree is rebuilt for each case so a copy made by the anna2 case cannot change the
        // snapshot of another case.
        fs::remove_all(temp.path() / "Skype");
        fs::create_directories(temp.path() / "Skype" / "anna" / "Orvane-USB");
        fs::create_directories(temp.path() / "Skype" / "anna" / "sub" / "deeper");
        fs::create_directories(temp.path() / "Skype" / "anna2");
        WriteFile(temp.path() / "Skype" / "anna" / "main.db", "db");
        const auto before = Snapshot(temp.path());
        std::u16string source = In("Skype/anna");
        std::u16string target = In(c.into) + Sep();

        const std::int32_t result = ShellCopy(*files, source, target);

        if (c.copies) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(ReadFile(temp.path() / "Skype" / "anna2" / "anna" / "main.db"), "db");
        } else {
            EXPECT_NE(result, 0);
            // Failure must come before any change, so the whole tree equals the snapshot taken
            // before the call.
            EXPECT_EQ(Snapshot(temp.path()), before);
        }
    }
}

TEST_F(FileSystemTest, ShellCopyOfAMissingSourceFails) {
    std::u16string source = In("missing.txt");
    std::u16string target = In("target.txt");
    EXPECT_NE(ShellCopy(*files, source, target), 0);
    // A failed copy of a missing source makes no target file.
    EXPECT_FALSE(fs::exists(temp.path() / "target.txt"));
}

TEST_F(FileSystemTest, ShellDeleteRemovesAFolderWithAllItsContentOrAFile) {
    fs::create_directories(temp.path() / "Orvane-USB" / "anna" / "deep");
    WriteFile(temp.path() / "Orvane-USB" / "anna" / "deep" / "x", "x");
    WriteFile(temp.path() / "Orvane-USB" / "orvane.usb", "x");
    WriteFile(temp.path() / "file", "x");
    WriteFile(temp.path() / "beside", "stays");

    // A folder is removed together with everything below it, and the file beside it stays.
    ShellDelete(*files, In("Orvane-USB"));
    ShellDelete(*files, In("file"));

    EXPECT_EQ(Snapshot(temp.path()), (std::map<std::string, std::string>{{"beside", "stays"}}));
    // Silent: no progress window was asked for.
    EXPECT_TRUE(feedback.totals.empty());
    EXPECT_TRUE(feedback.errors.empty());
}

TEST_F(FileSystemTest, AppPathDropsOneTrailingSeparator) {
    // Both "\" and "/" rows run on every platform, so either counts as the separator; only one is
    // dropped, so "/opt/orvane//" keeps one and "C:\" becomes "C:".
    const std::vector<std::pair<std::u16string, std::u16string>> rows = {
        {u"C:\\Tools\\Orvane\\", u"C:\\Tools\\Orvane"},
        {u"C:\\Tools\\Orvane", u"C:\\Tools\\Orvane"},
        {u"C:\\", u"C:"},
        {u"/opt/orvane/", u"/opt/orvane"},
        {u"/opt/orvane//", u"/opt/orvane/"},
        {u"/opt/orvane", u"/opt/orvane"},
    };
    for (const auto& [reported, expected] : rows) {
        PlatformFileSystemOptions options;
        options.programFolder = reported;
        EXPECT_EQ(AppPath(*OpenPlatformFileSystem(options)), expected);
    }
}

TEST_F(FileSystemTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
    const std::u16string folder = AppPath(*files);
    ASSERT_FALSE(folder.empty());
    // AppPath gives the folder without its trailing separator, so one Sep() is added before the
    // program's name.
    EXPECT_NE(folder.back(), kPathSeparator);
#ifdef _WIN32
    EXPECT_TRUE(FileExists(*files, folder + Sep() + u"export_tests.exe"));
#else
    EXPECT_TRUE(FileExists(*files, folder + Sep() + u"export_tests"));
#endif
}

TEST_F(FileSystemTest, AGivenFileIsReadWholeOrNotAtAll) {
    const std::string bytes("a\0\r\nb\xff", 6);
    const std::string large(200000, 'x');  // more than one read's worth
    WriteFile(temp.path() / "bytes.csv", bytes);
    WriteFile(temp.path() / "large.csv", large);
    WriteFile(temp.path() / "empty.csv", "");
    fs::create_directory(temp.path() / "folder");
    struct Row {
        const char* name;
        std::optional<std::string> expected;
    };
    // NUL, CR LF and 0xFF bytes come back unchanged, an empty file gives an empty string rather
    // than nullopt, and a missing file or a folder gives nullopt.
    const Row rows[] = {
        {"bytes.csv", bytes},          {"large.csv", large},     {"empty.csv", std::string()},
        {"missing.csv", std::nullopt}, {"folder", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadGivenFile(In(row.name)), row.expected);
    }
}

// The current folder is the test's for the object's life.
class InCurrentFolder {
  public:
    // The previous folder is read before changing it, so the destructor can go back to it.
    explicit InCurrentFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InCurrentFolder() { fs::current_path(before_); }
    // Copying is deleted so the previous folder is restored exactly once.
    InCurrentFolder(const InCurrentFolder&) = delete;
    InCurrentFolder& operator=(const InCurrentFolder&) = delete;

  private:
    fs::path before_;
};

TEST_F(FileSystemTest, AGivenPathIsMadeAbsoluteFromTheCurrentFolder) {
    const InCurrentFolder current(temp.path());
    // Read after the change, so `here` is the test's folder in the form the platform reports it.
    const std::u16string here = Text(fs::current_path().make_preferred());
    EXPECT_EQ(AbsoluteGivenPath(u"accounts.csv"), here + Sep() + u"accounts.csv");
    EXPECT_EQ(AbsoluteGivenPath(here + Sep() + u"given"), here + Sep() + u"given")
        << "an absolute path is left as it is";
    // The file is read where the relative path leads.
    WriteFile(temp.path() / "accounts.csv", "login,password\n");
    EXPECT_EQ(ReadGivenFile(AbsoluteGivenPath(u"accounts.csv")), "login,password\n");
#ifndef _WIN32
    // At the root the separator is not doubled.
    const InCurrentFolder root("/");
    // At the root the current folder is "/", and the name is appended without a second separator.
    EXPECT_EQ(AbsoluteGivenPath(u"accounts.csv"), u"/accounts.csv");
#endif
}

TEST_F(FileSystemTest, GetEnvironmentGivesTheValueOrNothing) {
    SetVariable("ORVANE_EXPORT_TEST", u"C:\\Users\\\u00e9l\u00e8ve");
    EXPECT_EQ(files->GetEnvironment(u"ORVANE_EXPORT_TEST"), u"C:\\Users\\\u00e9l\u00e8ve");
    UnsetVariable("ORVANE_EXPORT_TEST");
    // After unsetting, the value comes back as an empty string, so an unset variable and an empty
    // one cannot be told apart here.
    EXPECT_EQ(files->GetEnvironment(u"ORVANE_EXPORT_TEST"), u"");
}

#ifndef _WIN32

TEST_F(FileSystemTest, AFolderWhoseNameIsNotUtf8IsListedAndWrittenByItsOwnBytes) {
    const fs::path folder = temp.path() / "prog\xFF";
    fs::create_directory(folder);
    WriteFile(folder / "Orvane.exe", "launcher");
    // The 0xFF byte is not valid UTF-8; NameFromUtf8 keeps it as the single char16_t U+DCFF so the
    // name can be turned back into its original bytes.
    const std::u16string text = NameFromUtf8(folder.string());

    EXPECT_TRUE(FileExists(*files, text + u"/Orvane.exe"));
    // The folder's own name is listed with the byte still carried as U+DCFF, not replaced.
    EXPECT_EQ(files->ListFirstName(text, true), u"prog\xDCFF");
    EXPECT_EQ(files->ListFolder(NameFromUtf8(temp.path().string()), true)->FirstName(u"prog\xDCFF"),
              u"prog\xDCFF");
    files->WriteFileBytes(text + u"/orvane.usb", Bytes{1, 2, 3});
    EXPECT_EQ(ReadFile(folder / "orvane.usb"), "\x01\x02\x03");
    // No folder named with the UTF-8 replacement character appears, so the write went back through
    // the original byte.
    EXPECT_FALSE(fs::exists(temp.path() / "prog\xEF\xBF\xBD"));
}

#endif

}  // namespace
}  // namespace orvane::testing
