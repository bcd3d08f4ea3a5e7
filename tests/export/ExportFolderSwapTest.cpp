// A user who may change the folder the export is made in swaps Orvane-USB, or a folder inside
// it, during one of the export's pauses: nothing is written outside the export, and an export
// whose folder was replaced stops and says so. On Linux the export runs in a child process whose
// pauses wait for the test, which swaps from its own process; on Windows the swap is made in the
// pause itself.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "export/PlatformFileSystem.h"
#include "export/mdlmisc2.h"
#include "store/AccountTable.h"
#include "tests/support/ExportTestSupport.h"

namespace orvane::testing {
namespace {

using Entries = std::map<std::string, std::string>;

// The real file system, each pause handed to `pause` with its number (1, 2, ...) instead.
class PausingFiles final : public RecordingFileSystem {
  public:
    PausingFiles(FileSystemApi& real, std::function<void(int)> pause)
        : RecordingFileSystem(real), pause_(std::move(pause)) {}
    void Sleep(std::uint32_t) override { pause_(++pauses_); }

  private:
    std::function<void(int)> pause_;
    int pauses_ = 0;
};

enum class Swap {
    FolderForLink,       // Orvane-USB moved away, a link to the outside folder in its place
    FolderForFolder,     // Orvane-USB moved away, a new folder in its place
    InnerFolderForLink,  // a link to the outside folder where a profile folder is to be copied
};

// How the export ended, as the child tells the test.
enum Ending { kStoppedAsReplaced = 10, kClosed = 11, kOther = 12 };

struct SwapCase {
    const char* name;
    Swap swap;
    int atPause;  // 1 before Shared.xml, 2 before Orvane.exe, 3 before Skype.exe
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

class ExportFolderSwapTest : public ::testing::TestWithParam<SwapCase> {
  protected:
    void SetUp() override {
        fs::create_directories(program);
        fs::create_directories(base);
        WriteFile(program / "Orvane.exe", "launcher");
        WriteFile(program / "Skype.exe", "skype");
        fs::create_directories(skypeData / "alice");
        WriteFile(skypeData / "shared.xml", "shared settings");
        WriteFile(skypeData / "alice" / "main.db", "alice main");
        SetVariable("APPDATA", Text(skypeData.parent_path()));
        fs::create_directories(outside / "folder");
        WriteFile(outside / "secret.txt", "not the export's");
        WriteFile(outside / "folder" / "precious.txt", "keep me");
        outsideBefore = Snapshot(outside);
        ResetAccountTable();
        AppendAccount(u"alice", u"pw");
        store =
            std::make_unique<TestStore>(std::vector<StoreKey>{{kLocalMachine, u"Software\\Skype"}});
    }

    void TearDown() override {
        ResetAccountTable();
        for (const fs::path& link : links) {
            try {
                RemoveLink(link);
            } catch (const std::exception&) {
            }
        }
    }

    // Swaps as the case says; false when the platform refused it.
    bool MakeSwap(Swap swap) {
        std::error_code refused;
        if (swap == Swap::InnerFolderForLink) {
            MakeLink(ExportFolder() / "alice", outside);
            links.push_back(ExportFolder() / "alice");
            return true;
        }
        fs::rename(ExportFolder(), moved, refused);
        if (refused) return false;
        if (swap == Swap::FolderForLink) {
            MakeLink(ExportFolder(), outside);
            links.push_back(ExportFolder());
        } else {
            fs::create_directory(ExportFolder());
        }
        return true;
    }

    // The export, its pauses handed to `pause`; how it ended.
    Ending Export(const std::function<void(int)>& pause) {
        PlatformFileSystemOptions options;
        options.programFolder = Text(program) + Sep();
        const std::unique_ptr<FileSystemApi> real = OpenPlatformFileSystem(options);
        PausingFiles files(*real, pause);
        ScriptedMessages messages{MessageAnswer::No};
        ExportToUsbIn(files, store->registry(), messages, Text(base), false);
        if (messages.shown.empty()) return kOther;
        if (messages.shown.back() == ClosingMessage(Text(ExportFolder()))) return kClosed;
        const ShownMessage replaced{u"Nothing more was exported: " + Text(ExportFolder()) +
                                        u" was replaced while the export ran.",
                                    MessageIcon::Warning, MessageButtons::Ok, u"Orvane Config"};
        return messages.shown == std::vector<ShownMessage>{replaced} ? kStoppedAsReplaced : kOther;
    }

    // Runs the export with the case's swap at its pause; how it ended, and whether it swapped.
    std::pair<Ending, bool> ExportWithSwap(const SwapCase& c) {
#ifdef _WIN32
        bool swapped = false;
        const Ending ending = Export([&](int pause) {
            if (pause == c.atPause) swapped = MakeSwap(c.swap);
        });
        return {ending, swapped};
#else
        // Each pause tells the test its number, then waits for the test's answer.
        int toTest[2], toChild[2];
        EXPECT_EQ(::pipe(toTest), 0);
        EXPECT_EQ(::pipe(toChild), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(toTest[0]);
            ::close(toChild[1]);
            const Ending ending = Export([&](int pause) {
                const char number = static_cast<char>(pause);
                char answer = 0;
                if (::write(toTest[1], &number, 1) != 1 || ::read(toChild[0], &answer, 1) != 1) {
                    ::_exit(kOther);
                }
            });
            ::_exit(ending);
        }
        ::close(toTest[1]);
        ::close(toChild[0]);
        bool swapped = false;
        char pause = 0;
        while (::read(toTest[0], &pause, 1) == 1) {
            if (pause == c.atPause) swapped = MakeSwap(c.swap);
            const char go = 1;
            EXPECT_EQ(::write(toChild[1], &go, 1), 1);
        }
        ::close(toTest[0]);
        ::close(toChild[1]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        return {static_cast<Ending>(WEXITSTATUS(status)), swapped};
#endif
    }

    fs::path ExportFolder() const { return base / "Orvane-USB"; }

    TempFolder temp;
    fs::path program = temp.path() / "program";
    fs::path base = temp.path() / "shared";
    fs::path moved = temp.path() / "shared" / "moved";
    fs::path skypeData = temp.path() / "appdata" / "Skype";
    fs::path outside = temp.path() / "private";
    Entries outsideBefore;
    std::vector<fs::path> links;
    std::unique_ptr<TestStore> store;
};

TEST_P(ExportFolderSwapTest, NothingIsWrittenOutsideTheFolderItMade) {
    const SwapCase& c = GetParam();
    const auto [ending, swapped] = ExportWithSwap(c);

    // File by file, the outside folder is as it was.
    EXPECT_EQ(Snapshot(outside), outsideBefore);
    if (c.swap == Swap::InnerFolderForLink) {
        // The folder itself stayed: the export ends, the profile left out, the list written.
        EXPECT_EQ(ending, kClosed);
        EXPECT_TRUE(fs::exists(ExportFolder() / "orvane.usb"));
        return;
    }
    if (!swapped) {
        // The platform itself kept the held folder from being moved.
        EXPECT_EQ(ending, kClosed);
        return;
    }
    EXPECT_EQ(ending, kStoppedAsReplaced);
    // Whatever stands in the folder's place got nothing, and the moved folder nothing after the
    // swap: no account list in either.
    if (c.swap == Swap::FolderForFolder) {
        EXPECT_TRUE(fs::is_empty(ExportFolder()));
    }
    EXPECT_FALSE(fs::exists(moved / "orvane.usb"));
    EXPECT_FALSE(fs::exists(moved / "alice"));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ExportFolderSwapTest,
    ::testing::Values(SwapCase{"FolderForLinkBeforeSharedSettings", Swap::FolderForLink, 1},
                      SwapCase{"FolderForLinkBeforeSkype", Swap::FolderForLink, 3},
                      SwapCase{"FolderForFolderBeforeLauncher", Swap::FolderForFolder, 2},
                      SwapCase{"InnerFolderForLinkBeforeProfiles", Swap::InnerFolderForLink, 3}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orvane::testing
