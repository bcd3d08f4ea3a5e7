// The Linux stand-in for the shell's copy and deletion: links, progress, failures, stopping.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "export/mdlmisc2.h"
#include "tests/support/ExportTestSupport.h"

namespace orvane::testing {
namespace {

using Entries = std::map<std::string, std::string>;

class LinuxShellOperationTest : public ::testing::Test {
  protected:
    // Runs a one-source, one-target copy through the real file system and returns the operation's
    // result, where 0 means success. The flags stay at 272 unless a test passes its own.
    std::int32_t Copy(const fs::path& from, const std::u16string& to, std::uint16_t flags = 272) {
        ShellFileOperation operation;
        operation.function = kFoCopy;
        operation.from = {Text(from)};
        operation.to = {to};
        operation.flags = flags;
        return files->FileOperation(operation);
    }

    const fs::path& root() const { return temp.path(); }

    TempFolder temp;
    RecordingFeedback feedback;
    // Members are initialized in declaration order, so feedback already exists when it is handed
    // to OpenRealFiles. In reverse order, files would be built from a feedback object not yet
    // constructed.
    std::unique_ptr<FileSystemApi> files = OpenRealFiles(feedback);
};

TEST_F(LinuxShellOperationTest, DeletionNeverFollowsALink) {
    fs::create_directories(root() / "outside" / "folder");
    WriteFile(root() / "outside" / "folder" / "precious", "keep");
    WriteFile(root() / "outside" / "file", "keep");
    // Links are placed at three depths inside the export folder, to a folder and to a file. A
    // fourth link outside the export folder points at the whole outside tree.
    fs::create_directories(root() / "Orvane-USB" / "anna");
    fs::create_directory_symlink(root() / "outside" / "folder",
                                 root() / "Orvane-USB" / "to-folder");
    fs::create_directory_symlink(root() / "outside" / "folder",
                                 root() / "Orvane-USB" / "anna" / "deep");
    fs::create_symlink(root() / "outside" / "file", root() / "Orvane-USB" / "to-file");
    fs::create_directory_symlink(root() / "outside", root() / "link-to-outside");
    // The outside tree is recorded before deletion, so afterwards any change made through a link
    // shows as a difference.
    const Entries outsideBefore = Snapshot(root() / "outside");

    // Deleting the export folder must remove each link inside it and leave its target alone.
    // Deleting link-to-outside must remove that link only.
    ShellDelete(*files, Text(root() / "Orvane-USB"));
    ShellDelete(*files, Text(root() / "link-to-outside"));

    // symlink_status does not follow a link, so a link left behind still counts as existing.
    // fs::exists on the plain path would ask about its target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "Orvane-USB")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "link-to-outside")));
    EXPECT_EQ(Snapshot(root() / "outside"), outsideBefore);
    EXPECT_TRUE(feedback.errors.empty());
}

TEST_F(LinuxShellOperationTest, CopyKeepsLinksAsLinksAndNeverWritesThroughOne) {
    fs::create_directories(root() / "Skype" / "anna");
    WriteFile(root() / "Skype" / "anna" / "main.db", "new");
    fs::create_symlink("/etc/hostname", root() / "Skype" / "anna" / "link");
    WriteFile(root() / "victim", "untouched");
    fs::create_directories(root() / "out" / "anna");
    // The file the copy will write to is already a link to victim, so writing through it would
    // change victim.
    fs::create_symlink(root() / "victim", root() / "out" / "anna" / "main.db");

    // The trailing "/" makes out the folder the source goes into, so the copy lands in out/anna
    // and meets the planted link at out/anna/main.db.
    EXPECT_EQ(Copy(root() / "Skype" / "anna", Text(root() / "out") + u"/"), 0);

    EXPECT_EQ(ReadFile(root() / "victim"), "untouched");
    EXPECT_FALSE(fs::is_symlink(root() / "out" / "anna" / "main.db"));
    EXPECT_EQ(ReadFile(root() / "out" / "anna" / "main.db"), "new");
    ASSERT_TRUE(fs::is_symlink(root() / "out" / "anna" / "link"));
    // The copied link keeps its absolute target text exactly, rather than being turned into a copy
    // of the file it points at.
    EXPECT_EQ(fs::read_symlink(root() / "out" / "anna" / "link"), "/etc/hostname");
}

TEST_F(LinuxShellOperationTest, ALinkAtTheTargetPathIsReplacedNotWrittenThrough) {
    WriteFile(root() / "Orvane.exe", "launcher");
    fs::create_directories(root() / "outside");
    fs::create_directories(root() / "out");
    // The target path itself is a link to a folder, so the copy must replace the link rather than
    // put the file inside the outside folder.
    fs::create_directory_symlink(root() / "outside", root() / "out" / "Orvane.exe");

    EXPECT_EQ(Copy(root() / "Orvane.exe", Text(root() / "out" / "Orvane.exe")), 0);

    EXPECT_TRUE(fs::is_empty(root() / "outside"));
    EXPECT_FALSE(fs::is_symlink(root() / "out" / "Orvane.exe"));
    EXPECT_EQ(ReadFile(root() / "out" / "Orvane.exe"), "launcher");
}

TEST_F(LinuxShellOperationTest, ProgressRunsFromBeginToTheWholeAmount) {
    fs::create_directories(root() / "anna" / "sub");
    WriteFile(root() / "anna" / "a", std::string(3000, 'a'));
    WriteFile(root() / "anna" / "sub" / "b", std::string(500, 'b'));
    fs::create_directory(root() / "out");

    EXPECT_EQ(Copy(root() / "anna", Text(root() / "out") + u"/"), 0);

    // Two folders and two files, one unit each, and their bytes.
    EXPECT_EQ(feedback.captions, std::vector<std::u16string>{u"Copying..."});
    // The total is 4 units for two folders (anna and sub) and two files, plus 3000 + 500 bytes,
    // which gives 3504. It is reported once, as a single total.
    ASSERT_EQ(feedback.totals, std::vector<std::uint64_t>{4 + 3500});
    ASSERT_FALSE(feedback.advances.empty());
    // Progress never moves backwards and finishes exactly at the total, with one end reported.
    EXPECT_TRUE(std::is_sorted(feedback.advances.begin(), feedback.advances.end()));
    EXPECT_EQ(feedback.advances.back(), 4u + 3500u);
    EXPECT_EQ(feedback.ends, 1);
}

TEST_F(LinuxShellOperationTest, FailureIsReportedOnceUnlessTheFlagsSayNot) {
    // A missing source fails and produces exactly one error, whose text names the path and the
    // system's reason.
    EXPECT_NE(Copy(root() / "missing", Text(root() / "target")), 0);
    ASSERT_EQ(feedback.errors.size(), 1u);
    EXPECT_EQ(feedback.errors[0], u"Error Copying File or Folder: Cannot copy '" +
                                      Text(root() / "missing") + u"': No such file or directory.");

    // With kFofNoErrorUi added, the copy still fails, but the error count stays at the single
    // error from the first copy.
    EXPECT_NE(Copy(root() / "missing", Text(root() / "target"), 272 | kFofNoErrorUi), 0);
    EXPECT_EQ(feedback.errors.size(), 1u);
}

TEST_F(LinuxShellOperationTest, CopyGoesOnPastWhatFailsAndNamesEachOne) {
    fs::create_directories(root() / "anna" / "sub");
    // A FIFO cannot be copied as a file, so each pipe fails. z.dat lies after them in the same
    // tree, which shows the copy carries on.
    ASSERT_EQ(mkfifo((root() / "anna" / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((root() / "anna" / "sub" / "pipe").c_str(), 0600), 0);
    WriteFile(root() / "anna" / "sub" / "z.dat", "after the failures");
    fs::create_directory(root() / "out");
    std::vector<LeftOutItem> leftOut;
    ShellFileOperation operation;
    operation.function = kFoCopy;
    operation.from = {Text(root() / "anna")};
    operation.to = {Text(root() / "out") + u"/"};
    operation.flags = 272;
    // leftOut collects every entry the operation could not handle, along with the reason.
    operation.leftOut = &leftOut;

    EXPECT_NE(files->FileOperation(operation), 0);

    EXPECT_EQ(ReadFile(root() / "out" / "anna" / "sub" / "z.dat"), "after the failures");
    // Sorting by path makes the comparison independent of the order in which the copy visits
    // entries.
    std::sort(leftOut.begin(), leftOut.end(),
              [](const LeftOutItem& a, const LeftOutItem& b) { return a.path < b.path; });
    EXPECT_EQ(leftOut, (std::vector<LeftOutItem>{
                           {Text(root() / "anna" / "pipe"), LeftOutItem::Reason::Failed},
                           {Text(root() / "anna" / "sub" / "pipe"), LeftOutItem::Reason::Failed}}));
    EXPECT_EQ(feedback.errors.size(), 1u) << "the error window shows the first one";
}

// Sets or clears the immutable mark, which even root cannot unlink past; false where the file
// system or the process's rights do not allow it.
bool SetImmutable(const fs::path& path, bool on) {
    // The file is opened read-only, because the flags are read and written through ioctl on the
    // descriptor, not through its contents.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // done stays true only if both the get and the set succeed. The descriptor is closed either
    // way before returning.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only the immutable bit is changed; every other flag the file already had is written back as
    // it was.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

TEST_F(LinuxShellOperationTest, DeletionNamesOnlyTheEntryThatStays) {
    const fs::path old = root() / "Orvane-USB" / "old";
    fs::create_directories(old / "sub");
    WriteFile(old / "stuck", "cannot go");
    WriteFile(old / "sub" / "goes", "goes");
    WriteFile(root() / "Orvane-USB" / "goes too", "goes");
    if (!SetImmutable(old / "stuck", true)) GTEST_SKIP() << "no immutable mark here";
    std::vector<LeftOutItem> leftOut;
    ShellFileOperation operation;
    operation.function = kFoDelete;
    operation.from = {Text(root() / "Orvane-USB")};
    operation.flags = 276;
    operation.leftOut = &leftOut;

    const std::int32_t result = files->FileOperation(operation);
    // The mark is cleared before any check, so the temporary folder can still be removed whatever
    // the outcome.
    SetImmutable(old / "stuck", false);

    EXPECT_NE(result, 0);
    EXPECT_EQ(leftOut,
              (std::vector<LeftOutItem>{{Text(old / "stuck"), LeftOutItem::Reason::Failed}}))
        << "the folders holding it are not named as well";
    // sub and both "goes" files are gone. old remains only because it still holds stuck, and
    // Orvane-USB remains because it holds old.
    EXPECT_EQ(Snapshot(root() / "Orvane-USB"),
              (Entries{{"old", "<dir>"}, {"old/stuck", "cannot go"}}));
}

TEST_F(LinuxShellOperationTest, StoppedCopyLeavesNoHalfFile) {
    fs::create_directory(root() / "out");
    // At 20 MiB, the copy is still under way when feedback.stopAfter stops it, so a half-written
    // file would show if one were left.
    WriteFile(root() / "big", std::string(20 * 1024 * 1024, 'x'));
    feedback.stopAfter = 1;

    EXPECT_NE(Copy(root() / "big", Text(root() / "out") + u"/"), 0);

    // The target folder is empty, so the partly copied file was removed, not left truncated.
    EXPECT_EQ(Snapshot(root() / "out"), Entries{});
    EXPECT_TRUE(feedback.errors.empty()) << "the user stopped it; nothing failed";
    EXPECT_EQ(feedback.ends, 1);
}

TEST_F(LinuxShellOperationTest, FolderIsNotCopiedIntoItself) {
    fs::create_directories(root() / "anna" / "sub");
    WriteFile(root() / "anna" / "a", "a");
    const Entries before = Snapshot(root() / "anna");

    // Both a folder's own path and a path inside it are refused as targets.
    EXPECT_NE(Copy(root() / "anna", Text(root() / "anna") + u"/"), 0);
    EXPECT_NE(Copy(root() / "anna", Text(root() / "anna" / "sub") + u"/"), 0);

    // Nothing changed, so no nested copy of anna was begun before the refusal.
    EXPECT_EQ(Snapshot(root() / "anna"), before);
}

TEST_F(LinuxShellOperationTest, FolderReachedThroughALinkIsNotCopiedIntoItself) {
    fs::create_directories(root() / "anna" / "sub" / "deeper");
    WriteFile(root() / "anna" / "a", "a");
    fs::create_directory_symlink(root() / "anna" / "sub", root() / "to-sub");
    fs::create_directory_symlink(root() / "anna", root() / "to-anna");
    const Entries before = Snapshot(root() / "anna");

    // The target is written through a link but resolves inside anna. The source on the next line
    // is named through a link and resolves to anna. The last case copies a file onto itself
    // through a link. Each must be recognised after the links are resolved.
    EXPECT_NE(Copy(root() / "anna", Text(root() / "to-sub" / "deeper") + u"/"), 0);
    EXPECT_NE(Copy(root() / "to-anna", Text(root() / "anna" / "sub") + u"/"), 0);
    EXPECT_NE(Copy(root() / "anna" / "a", Text(root() / "to-anna" / "a")), 0);

    EXPECT_EQ(Snapshot(root() / "anna"), before);
    ASSERT_FALSE(feedback.errors.empty());
    // The first error reported carries the message that names this case.
    EXPECT_NE(feedback.errors[0].find(u"The destination is the source itself or lies inside it."),
              std::u16string::npos);
}

// Many folders, more than a copy keeps open at once, each with its own permissions, and files
// with theirs and their own times of last change.
TEST_F(LinuxShellOperationTest, CopyKeepsPermissionsAndTimesInAWideTree) {
    // Modes are cycled with i % 5 and i % 3, so neighbouring folders and files differ from one
    // another.
    const ::mode_t fileModes[] = {0600, 0644, 0755, 0444, 0640};
    const ::mode_t folderModes[] = {0755, 0700, 0750};
    const ::mode_t umask = ::umask(022);  // a new folder takes its permissions through it
    fs::create_directory(root() / "anna");
    for (int i = 0; i < 150; ++i) {
        const fs::path folder = root() / "anna" / ("f" + std::to_string(i));
        fs::create_directories(folder / "inner");
        const fs::path file = folder / "inner" / "data";
        WriteFile(file, std::string(static_cast<std::size_t>(i), 'x'));
        ASSERT_EQ(::chmod(file.c_str(), fileModes[i % 5]), 0);
        // The access time is 1000000 + i and the modification time is 2000000 + i seconds plus 500
        // ns. Only the modification time is checked below, including its nanoseconds.
        const struct timespec times[2] = {{1000000 + i, 0}, {2000000 + i, 500}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        // The folder's mode is set after its contents are written. Every mode in folderModes still
        // gives the owner full access.
        ASSERT_EQ(::chmod(folder.c_str(), folderModes[i % 3]), 0);
    }
    fs::create_directory(root() / "out");

    EXPECT_EQ(Copy(root() / "anna", Text(root() / "out") + u"/"), 0);
    ::umask(umask);

    // Both trees must hold the same entries with the same contents before the per-entry checks.
    EXPECT_EQ(Snapshot(root() / "out" / "anna"), Snapshot(root() / "anna"));
    for (int i = 0; i < 150; ++i) {
        const fs::path folder = root() / "out" / "anna" / ("f" + std::to_string(i));
        struct stat copied {};
        ASSERT_EQ(::stat((folder / "inner" / "data").c_str(), &copied), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits from st_mode.
        EXPECT_EQ(copied.st_mode & 07777, fileModes[i % 5]) << i;
        EXPECT_EQ(copied.st_mtim.tv_sec, 2000000 + i) << i;
        EXPECT_EQ(copied.st_mtim.tv_nsec, 500) << i;
        ASSERT_EQ(::stat(folder.c_str(), &copied), 0);
        EXPECT_EQ(copied.st_mode & 07777, folderModes[i % 3]) << i;
    }
    EXPECT_TRUE(feedback.errors.empty());
    ASSERT_EQ(feedback.totals.size(), 1u);
    // The last advance equals the single total, so progress ends exactly at the whole amount even
    // across 150 folders.
    EXPECT_EQ(feedback.advances.back(), feedback.totals[0]);
}

}  // namespace
}  // namespace orvane::testing
