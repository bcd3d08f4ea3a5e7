// Two writers of the Windows registry at once: a command paused between its compare and its
// write, in a process of its own, and the window's save in this one.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/ForwardingRegistry.h"
#include "platform/PlatformRegistry.h"
#include "platform/Registry.h"
#include "store/AccountTable.h"
#include "store/StoreSession.h"
#include "store/StoredSettings.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// Names the two events of one run; set for the paused writer's process only.
constexpr wchar_t kPausedWriterVariable[] = L"ORVANE_TEST_PAUSED_WRITER";

std::wstring EventName(const std::wstring& run, const wchar_t* what) {
    return L"Local\\" + run + L"." + what;
}

// Once armed, the first key opened for writing (the save's write, right after its compare)
// signals "compared" and waits for "go".
class PausedBeforeWrite final : public ForwardingRegistry {
  public:
    PausedBeforeWrite(RegistryApi& real, const std::wstring& run)
        : ForwardingRegistry(real),
          compared_(OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(run, L"compared").c_str())),
          go_(OpenEventW(SYNCHRONIZE, FALSE, EventName(run, L"go").c_str())) {}
    ~PausedBeforeWrite() override {
        CloseHandle(compared_);
        CloseHandle(go_);
    }

    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        if (armed) {
            armed = false;
            SetEvent(compared_);
            WaitForSingleObject(go_, INFINITE);
        }
        return ForwardingRegistry::CreateKey(root, path, key);
    }

    bool armed = false;

  private:
    HANDLE compared_;
    HANDLE go_;
};

std::u16string StoredText(RegistryApi& registry) {
    return DecryptText(RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Data", {}),
                       GetPassPhrase());
}

// The command's side, as `Orvane_Config.com add bob` runs it: load and save in one session, the
// store held from the load to the commit. Run only by the test below, in a process of its own.
TEST(PausedWriter, AddsBobPausedBetweenItsCompareAndItsWrite) {
    const wchar_t* run = _wgetenv(kPausedWriterVariable);
    if (run == nullptr) GTEST_SKIP() << "the paused writer of WritersTakeTurnsTest";
    const auto real = OpenPlatformRegistry();
    PausedBeforeWrite paused(*real, run);
    testing::ScriptedToolkit messages;
    StoreSession session(paused, messages, StoreHold::OneTransaction);
    ASSERT_EQ(session.Load(), LoadOutcome::Loaded);
    AppendAccount(u"bob", u"pb");
    paused.armed = true;
    ASSERT_EQ(session.Save(), SaveOutcome::Saved);
}

// This test program run again as the paused writer, let go and ended whatever the test found.
class PausedWriterProcess {
  public:
    PausedWriterProcess()
        : run_(L"OrvaneWritersTest." + std::to_wstring(GetCurrentProcessId())),
          compared_(CreateEventW(nullptr, TRUE, FALSE, EventName(run_, L"compared").c_str())),
          go_(CreateEventW(nullptr, TRUE, FALSE, EventName(run_, L"go").c_str())) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine =
            L"\"" + std::wstring(self) + L"\" --gtest_filter=PausedWriter.* --gtest_brief=1";
        SetEnvironmentVariableW(kPausedWriterVariable, run_.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_) != FALSE;
        SetEnvironmentVariableW(kPausedWriterVariable, nullptr);
    }
    ~PausedWriterProcess() {
        if (started_ && Finish() != 0) TerminateProcess(process_.hProcess, 1);
        if (started_) {
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        CloseHandle(compared_);
        CloseHandle(go_);
    }
    PausedWriterProcess(const PausedWriterProcess&) = delete;
    PausedWriterProcess& operator=(const PausedWriterProcess&) = delete;

    // True once the writer has compared and waits to write.
    bool Paused() {
        const HANDLE either[] = {compared_, process_.hProcess};
        return started_ && WaitForMultipleObjects(2, either, FALSE, 60000) == WAIT_OBJECT_0;
    }
    // Lets it write and end; its exit status.
    DWORD Finish() {
        SetEvent(go_);
        DWORD status = 1;
        if (WaitForSingleObject(process_.hProcess, 60000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process_.hProcess, &status);
        }
        return status;
    }

  private:
    std::wstring run_;
    HANDLE compared_, go_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// While the command holds the store between its compare and its write, the window's save waits
// for it and then says the store is busy, writing nothing: it can never land in that gap, where
// the command's write would replace it. Saved again, it keeps the command's account.
TEST(WritersTakeTurnsTest, NoWindowSaveLandsBetweenACommandsCompareAndItsWrite) {
    testing::TestStore store(testing::SettingsKeys());
    RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                   EncryptText(u"OValice\0pa\0\0"s, GetPassPhrase()));
    testing::ScriptedToolkit window;
    StoredValues loaded;
    ASSERT_EQ(LoadStoredAccounts(store.registry(), window, loaded), LoadOutcome::Loaded);
    AppendAccount(u"carol", u"pc");

    PausedWriterProcess command;
    ASSERT_TRUE(command.Paused()) << "the command never reached its write";
    const SaveOutcome first = SaveStoredAccounts(store.registry(), window, loaded);
    const std::u16string between = StoredText(store.registry());
    EXPECT_EQ(command.Finish(), 0u);

    EXPECT_EQ(first, SaveOutcome::Failed);
    EXPECT_EQ(window.messages,
              (std::vector<testing::ShownMessage>{
                  {u"The saved accounts are being changed by another Orvane Config program. Wait "
                   u"until it is done, or close it, then try again.",
                   MessageIcon::Warning, MessageButtons::Ok, u"Orvane_Config"}}));
    EXPECT_EQ(between, u"OValice\0pa\0\0"s) << "nothing written";
    EXPECT_EQ(StoredText(store.registry()), u"OValice\0pa\0\0bob\0pb\0\0"s);

    window.messages.clear();
    EXPECT_EQ(SaveStoredAccounts(store.registry(), window, loaded), SaveOutcome::Saved);
    EXPECT_TRUE(window.messages.empty()) << "no conflict, no question";
    EXPECT_EQ(StoredText(store.registry()), u"OValice\0pa\0\0bob\0pb\0\0carol\0pc\0\0"s)
        << "no change lost";
}

}  // namespace
}  // namespace orvane
