// The real Orvane_Config.com under Wine, through pipes, against the registry of the test prefix.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"
#include "tests/support/AccountRows.h"
#include "tests/support/BuiltPrograms.h"
#include "tests/support/FileContent.h"
#include "tests/support/SelfLinkedKey.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using testing::AccountRow;
using Rows = std::vector<AccountRow>;

struct ProgramRun {
    DWORD status = 0xFFFFFFFF;
    std::string out, err;
};

using testing::BuiltPath;
std::wstring ProgramPath() { return testing::ConsoleProgramPath(); }

std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

// Runs the program with `arguments` (already quoted as needed) and `input` on standard input.
ProgramRun RunProgram(const std::wstring& arguments, const std::string& input = {},
                      const std::wstring& path = ProgramPath()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) ||
        !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        return {};
    }
    for (HANDLE own : {inWrite, outRead, errRead})
        SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION started{};
    // A start that Wine refused (once in a full run under load, the program never running and
    // the run reading as status -1 with no output) is tried again: it says nothing of the
    // program. A start refused every time fails the test with the system's reason.
    bool ok = false;
    DWORD refusal = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        if (attempt > 0) Sleep(200);
        ok = testing::StartWithHandles(path, arguments, inRead, outWrite, errWrite,
                                       CREATE_NO_WINDOW, started);
        if (!ok) refusal = GetLastError();
    }
    if (!ok) ADD_FAILURE() << "the program could not be started: error " << refusal;
    for (HANDLE child : {inRead, outWrite, errWrite}) CloseHandle(child);
    ProgramRun run;
    if (ok) {
        DWORD written = 0;
        WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
        CloseHandle(inWrite);
        std::thread errors([&] { run.err = ReadAll(errRead); });
        run.out = ReadAll(outRead);
        errors.join();
        WaitForSingleObject(started.hProcess, 120000);
        GetExitCodeProcess(started.hProcess, &run.status);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    } else {
        CloseHandle(inWrite);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

// A running process of the program file `program`, opened to be waited on and ended; null when
// none runs.
HANDLE ProcessOf(const std::filesystem::path& program) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE found = nullptr;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more && found == nullptr;
         more = Process32NextW(snapshot, &entry)) {
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                        entry.th32ProcessID);
        if (process == nullptr) continue;
        wchar_t image[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, image, &length) &&
            lstrcmpiW(image, program.wstring().c_str()) == 0) {
            found = process;
        } else {
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
    return found;
}

// Whether any process of the file name `name` runs, wherever its file is.
bool AnyProcessNamed(const wchar_t* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        found = lstrcmpiW(entry.szExeFile, name) == 0;
    }
    CloseHandle(snapshot);
    return found;
}

// Ends the process it holds when it goes, so that a failed check leaves no window program behind
// to hold the test runner's output open.
class EndsProcess {
  public:
    EndsProcess() = default;
    EndsProcess(const EndsProcess&) = delete;
    EndsProcess& operator=(const EndsProcess&) = delete;
    ~EndsProcess() {
        if (process_ == nullptr) return;
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 30000);
        CloseHandle(process_);
    }
    void Hold(HANDLE process) { process_ = process; }
    HANDLE get() const { return process_; }

  private:
    HANDLE process_ = nullptr;
};

class ConsoleProgramTest : public ::testing::Test {
  protected:
    std::optional<Rows> StoredRows() {
        const ByteArray data =
            RegReadBinary(store_.registry(), kCurrentUser, kSettingsKey, u"Data", {});
        if (!data) return std::nullopt;
        return testing::AccountsIn(*data);
    }

    testing::TestStore store_{testing::SettingsKeys()};
};

TEST_F(ConsoleProgramTest, HelpVersionAndUsageFaults) {
    const ProgramRun help = RunProgram(L"--help");
    EXPECT_EQ(help.status, 0u) << help.err;
    EXPECT_NE(help.out.find("Usage: Orvane_Config [COMMAND [ARGUMENTS]]"), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("in the clear"), std::string::npos);
    EXPECT_NE(help.out.find("The accounts are kept in the registry, under "
                            "HKEY_CURRENT_USER\\Software\\Orvane"),
              std::string::npos)
        << help.out;
    EXPECT_TRUE(RunProgram(L"add --help").out.starts_with("Usage: Orvane_Config add LOGIN\n"));

    const ProgramRun version = RunProgram(L"--version");
    EXPECT_EQ(version.status, 0u);
    EXPECT_TRUE(version.out.starts_with("Orvane_Config ")) << version.out;

    for (const wchar_t* arguments : {L"frobnicate", L"add", L"list extra", L"--bogus"}) {
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.status, 2u);
        EXPECT_TRUE(run.err.ends_with("Try 'Orvane_Config --help' for more information.\n"))
            << run.err;
    }
    EXPECT_EQ(StoredRows(), std::nullopt) << "help and usage faults leave the registry alone";
}

// Typing Orvane_Config in a console with no command opens the window program from the folder the
// console program is in; without one there it says so, into a pipe too.
TEST_F(ConsoleProgramTest, WithoutCommandAndWithoutTheWindowProgramBesideItFails) {
    testing::TempFolder folder;
    const std::filesystem::path console = folder / "Orvane_Config.com";
    std::filesystem::copy_file(std::filesystem::path(ProgramPath()), console);

    const ProgramRun alone = RunProgram(L"", {}, console.wstring());
    EXPECT_EQ(alone.status, 1u) << "nothing to start";
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err, "Orvane_Config.exe could not be started.\n");
}

// With no command it starts the window program beside it and returns at once, leaving it running.
TEST_F(ConsoleProgramTest, WithoutCommandStartsTheWindowProgramBesideIt) {
    ASSERT_FALSE(AnyProcessNamed(L"Orvane_Config.exe")) << "a window program is left from before";
    testing::TempFolder folder;
    const std::filesystem::path console = folder / "Orvane_Config.com";
    const std::filesystem::path window = folder / "Orvane_Config.exe";
    std::filesystem::copy_file(std::filesystem::path(ProgramPath()), console);
    std::filesystem::copy_file(std::filesystem::path(BuiltPath(ORVANE_WINDOW_PROGRAM)), window);
    // An account saved, so that the window shows without the first start's notice.
    ASSERT_EQ(RunProgram(L"add alice", "a\n").status, 0u);
    const ProgramRun started = RunProgram(L"", {}, console.wstring());
    EndsProcess running;
    for (int tries = 0; tries < 600 && running.get() == nullptr; ++tries) {
        running.Hold(ProcessOf(window));
        if (running.get() == nullptr) Sleep(100);
    }
    EXPECT_EQ(started.status, 0u) << started.err;
    EXPECT_EQ(started.out, "");
    EXPECT_EQ(started.err, "");
    ASSERT_NE(running.get(), nullptr)
        << "the window program beside the console program did not start";
    // It keeps running on its own: the console program does not wait for its window.
    EXPECT_EQ(WaitForSingleObject(running.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(ConsoleProgramTest, AddListRemoveThroughPipesInUtf8) {
    EXPECT_EQ(RunProgram(L"add alice", "s3cret\r\n").status, 0u);
    const ProgramRun added = RunProgram(L"add \u00E9lise", "p\xE2\x82\xAC\n");
    EXPECT_EQ(added.status, 0u) << added.err;
    EXPECT_EQ(StoredRows(), (Rows{{u"alice", u"s3cret"}, {u"\u00E9lise", u"p\u20AC"}}));

    const ProgramRun list = RunProgram(L"list");
    EXPECT_EQ(list.status, 0u);
    EXPECT_EQ(list.out, "alice\n\xC3\xA9lise\n");

    const ProgramRun duplicate = RunProgram(L"add ALICE", "x\n");
    EXPECT_EQ(duplicate.status, 1u);
    EXPECT_EQ(duplicate.err, "Account ALICE already saved for autologin.\n");

    EXPECT_EQ(RunProgram(L"remove \u00C9LISE").status, 0u);
    EXPECT_EQ(StoredRows(), (Rows{{u"alice", u"s3cret"}}));
    const ProgramRun missing = RunProgram(L"remove bob");
    EXPECT_EQ(missing.status, 1u);
    EXPECT_EQ(missing.err, "No account bob is saved. Nothing was removed.\n");
}

// What cmd's echo pipes from a console in code page 1252 (echo p\u00E4ssword| Orvane_Config add):
// not UTF-8, so read in the console's code page.
TEST_F(ConsoleProgramTest, APipedLineThatIsNotUtf8IsReadInTheConsoleCodePage) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const ProgramRun added = RunProgram(L"/c chcp 1252 >nul & \"" + ProgramPath() + L"\" add bob",
                                        "p\xE4ssword\r\n", std::wstring(system) + L"\\cmd.exe");
    EXPECT_EQ(added.status, 0u) << added.err;
    EXPECT_EQ(StoredRows(), (Rows{{u"bob", u"p\u00E4ssword"}}));
}

TEST_F(ConsoleProgramTest, ImportAllOrNothing) {
    testing::TempFolder folder;
    const std::filesystem::path bad = folder / "bad.csv";
    const std::filesystem::path good = folder / "good.csv";
    std::ofstream(bad, std::ios::binary) << "login,password\r\nbob,b\r\nBOB,c\r\n";
    std::ofstream(good, std::ios::binary)
        << "\xEF\xBB\xBFlogin,password\r\n\"b,ob\",\"x\"\"y\"\r\ncarl,c\r\n";

    const ProgramRun refused = RunProgram(L"import \"" + bad.wstring() + L"\"");
    EXPECT_EQ(refused.status, 1u);
    EXPECT_NE(refused.err.find("line 3: Account BOB is in the file already, on line 2."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(StoredRows(), std::nullopt);

    // A folder cannot be read as a file: said so, status 1, never an abort.
    const ProgramRun unreadable = RunProgram(L"import \"" + folder.path().wstring() + L"\"");
    EXPECT_EQ(unreadable.status, 1u);
    EXPECT_NE(unreadable.err.find(" could not be read. Nothing was imported."), std::string::npos)
        << unreadable.err;

    const ProgramRun imported = RunProgram(L"import \"" + good.wstring() + L"\"");
    EXPECT_EQ(imported.status, 0u) << imported.err;
    EXPECT_EQ(imported.out, "2 accounts imported.\n");
    EXPECT_EQ(StoredRows(), (Rows{{u"b,ob", u"x\"y"}, {u"carl", u"c"}}));
}

TEST_F(ConsoleProgramTest, ExportMakesTheFolderAndReplacesOnlyWhenTold) {
    ASSERT_EQ(RunProgram(L"add alice", "a\n").status, 0u);
    testing::TempFolder target;
    std::ofstream(target / "Orvane.exe", std::ios::binary) << "launcher";
    std::ofstream(target / "Skype.exe", std::ios::binary) << "skype";
    const std::wstring dir = L"\"" + target.path().wstring() + L"\"";

    const ProgramRun made = RunProgram(L"export " + dir);
    EXPECT_EQ(made.status, 0u) << made.err;
    testing::FillTable({{u"alice", u"a"}});
    const ByteArray expected = EncryptText(BuildAccountText(), GetPassPhrase());
    ASSERT_TRUE(expected);
    EXPECT_EQ(testing::ReadFile(target / "Orvane-USB" / "orvane.usb"),
              std::string(expected->begin(), expected->end()));
    EXPECT_EQ(testing::ReadFile(target / "Orvane-USB" / "Orvane.exe"), "launcher");

    const ProgramRun again = RunProgram(L"export " + dir);
    EXPECT_EQ(again.status, 1u);
    EXPECT_NE(again.err.find("is there already. Give --replace"), std::string::npos) << again.err;
    EXPECT_EQ(RunProgram(L"export " + dir + L" --replace").status, 0u);
}

// While another writer (here the test, as the window's save would) holds the writers' turn, a
// command that changes the accounts waits 5 s for it, then says so and writes nothing; once the
// turn is free it goes on.
TEST_F(ConsoleProgramTest, ACommandWaitsForAnotherWritersTurnAndOtherwiseWritesNothing) {
    ASSERT_EQ(RunProgram(L"add alice", "a\n").status, 0u);
    ASSERT_EQ(store_.registry().BeginWritersTurn(), kRegOk);
    const ProgramRun busy = RunProgram(L"add bob", "b\n");
    store_.registry().EndWritersTurn();
    EXPECT_EQ(busy.status, 1u);
    EXPECT_NE(busy.err.find("The saved accounts are being changed by another Orvane Config "
                            "program. Wait until it is done, or close it, then try again."),
              std::string::npos)
        << busy.err;
    EXPECT_EQ(StoredRows(), (Rows{{u"alice", u"a"}}));

    EXPECT_EQ(RunProgram(L"add bob", "b\n").status, 0u);
    EXPECT_EQ(StoredRows(), (Rows{{u"alice", u"a"}, {u"bob", u"b"}}));
}

// The system's words for `status`, in UTF-8 as the program writes them into a pipe.
std::string SystemText(LSTATUS status) {
    wchar_t wide[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(status), 0, wide,
                                        static_cast<DWORD>(std::size(wide)), nullptr);
    std::string text(static_cast<std::size_t>(length) * 3, '\0');
    text.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(),
                            static_cast<int>(text.size()), nullptr, nullptr)));
    text.erase(text.find_last_not_of("\r\n ") + 1);
    return text;
}

// A settings key the registry itself refuses to open (a link to itself, as Wine enforces no
// rights to refuse with): each command says why, ends with 1 and writes nothing.
TEST_F(ConsoleProgramTest, AKeyTheRegistryRefusesFailsEachCommandAndWritesNothing) {
    testing::SelfLinkedKey looped(L"Software\\Orvane");
    ASSERT_EQ(looped.MadeStatus(), ERROR_SUCCESS);
    const LSTATUS refusal = looped.OpenStatus();
    // Not found would be read as an empty store.
    ASSERT_NE(refusal, ERROR_SUCCESS);
    ASSERT_NE(refusal, ERROR_FILE_NOT_FOUND);
    const std::string advice =
        "The saved accounts could not be read from the registry key "
        "HKEY_CURRENT_USER\\Software\\Orvane. " +
        SystemText(refusal) +
        " Check that you may read this key, then start Orvane Config again.\n";

    for (const auto& [arguments, input] :
         {std::pair{L"list", ""}, std::pair{L"add bob", "b\n"}, std::pair{L"remove bob", ""}}) {
        SCOPED_TRACE(std::filesystem::path(arguments).string());
        const ProgramRun run = RunProgram(arguments, input);
        EXPECT_EQ(run.status, 1u);
        EXPECT_EQ(run.err, advice);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(looped.OpenStatus(), refusal) << "the key was replaced";
    }
}

}  // namespace
}  // namespace orvane
