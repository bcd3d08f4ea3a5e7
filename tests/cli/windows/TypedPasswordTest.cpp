// Orvane_Config.com on a console of the test's own, typed into as a person would: the password
// prompts, what the screen shows after, and what the registry of the test prefix holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"
#include "tests/support/AccountRows.h"
#include "tests/support/BuiltPrograms.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using testing::AccountRow;
using Rows = std::vector<AccountRow>;
using namespace std::chrono_literals;

// A new console for this process, which the program under test shares, as it would share the
// console of the cmd window it is typed in. The test's own standard handles stay the pipes the
// test runner reads.
class OwnConsole {
  public:
    OwnConsole() {
        const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        HANDLE saved[3];
        for (int i = 0; i < 3; ++i) saved[i] = GetStdHandle(which[i]);
        FreeConsole();
        if (!AllocConsole()) failure_ = "AllocConsole: error " + std::to_string(GetLastError());
        for (int i = 0; i < 3; ++i) SetStdHandle(which[i], saved[i]);
        // Inheritable, to be the program's standard handles.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        input_ =
            CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherit, OPEN_EXISTING, 0, nullptr);
        output_ =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        if (failure_.empty() && (input_ == INVALID_HANDLE_VALUE || output_ == INVALID_HANDLE_VALUE))
            failure_ = "CONIN$/CONOUT$: error " + std::to_string(GetLastError());
    }
    ~OwnConsole() {
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process_.hProcess, 255);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        for (HANDLE handle : {input_, output_})
            if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        FreeConsole();
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;

    // Why the console could not be had; empty when it is there.
    const std::string& Failure() const { return failure_; }

    DWORD InputMode() const {
        DWORD mode = 0;
        GetConsoleMode(input_, &mode);
        return mode;
    }

    // Starts the console program on this console with `arguments`.
    bool Start(const std::wstring& arguments) {
        return testing::StartWithHandles(testing::ConsoleProgramPath(), arguments, input_, output_,
                                         output_, 0, process_);
    }

    // Waits until the screen shows `text`; false when the program ended or time ran out first.
    bool WaitForScreenToShow(std::wstring_view text) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < until) {
            if (Screen().find(text) != std::wstring::npos) return true;
            if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0)
                return Screen().find(text) != std::wstring::npos;
        }
        return false;
    }

    // Key presses, each down and up, as the keyboard gives them; '\r' is Enter.
    void Type(std::wstring_view text) {
        for (const wchar_t c : text) {
            INPUT_RECORD press[2]{};
            for (int i = 0; i < 2; ++i) {
                KEY_EVENT_RECORD& key = press[i].Event.KeyEvent;
                press[i].EventType = KEY_EVENT;
                key.bKeyDown = i == 0;
                key.wRepeatCount = 1;
                key.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
                key.uChar.UnicodeChar = c;
            }
            DWORD written = 0;
            WriteConsoleInputW(input_, press, 2, &written);
        }
    }

    // The exit status once the program has ended; nullopt if it still runs after a minute.
    std::optional<DWORD> WaitForExit() {
        if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) return std::nullopt;
        DWORD status = 0;
        GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

    // The screen's lines down to the cursor's, each without its trailing blanks, ended by '\n'.
    std::wstring Screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
        std::wstring screen;
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
            DWORD got = 0;
            ReadConsoleOutputCharacterW(output_, line.data(), static_cast<DWORD>(line.size()),
                                        COORD{0, y}, &got);
            line.resize(got);
            line.erase(line.find_last_not_of(L' ') + 1);
            screen += line + L"\n";
        }
        return screen;
    }

  private:
    std::string failure_;
    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process_{};
};

std::string Narrow(const std::wstring& text) {
    std::string bytes;
    for (const wchar_t c : text) bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return bytes;
}

struct TypedCase {
    const char* name;
    std::wstring password, retyped;  // as typed, Enter after each
    DWORD status;
    std::wstring message;  // what the program says after the prompts; empty: nothing
    Rows stored;
};

TEST(TypedPasswordTest, AddAsksTwiceWithoutEchoAndAppliesTheRetypeRule) {
    const TypedCase cases[] = {
        {"same twice", L"Hidden-\u20AC1", L"Hidden-\u20AC1", 0, L"",
         Rows{{u"bob", u"b"}, {u"alice", u"Hidden-\u20AC1"}}},
        {"retyped differently", L"Hidden-1", L"Hidden-2", 1, L"The passwords did not match.\n",
         Rows{{u"bob", u"b"}}},
    };
    for (const TypedCase& typed : cases) {
        SCOPED_TRACE(typed.name);
        // An account stored already, so that no first-start notice follows the prompts.
        testing::TestStore store(testing::SettingsKeys());
        testing::FillTable({{u"bob", u"b"}});
        RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                       EncryptText(BuildAccountText(), GetPassPhrase()));
        RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);

        OwnConsole console;
        ASSERT_EQ(console.Failure(), "");
        const DWORD modeBefore = console.InputMode();
        ASSERT_TRUE(console.Start(L"add alice")) << "error " << GetLastError();
        // Typed once each prompt shows, as a person would.
        ASSERT_TRUE(console.WaitForScreenToShow(L"Password:")) << Narrow(console.Screen());
        console.Type(typed.password + L"\r");
        ASSERT_TRUE(console.WaitForScreenToShow(L"Retype Password:")) << Narrow(console.Screen());
        console.Type(typed.retyped + L"\r");
        EXPECT_EQ(console.WaitForExit(), typed.status);

        const std::wstring screen = console.Screen();
        EXPECT_EQ(screen, L"Password:\nRetype Password:\n" + typed.message + L"\n")
            << Narrow(screen);
        for (const std::wstring& secret : {typed.password, typed.retyped})
            EXPECT_EQ(screen.find(secret), std::wstring::npos) << "a password was shown";
        EXPECT_EQ(console.InputMode(), modeBefore) << "the console's echo was not set back";

        const ByteArray data =
            RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {});
        ASSERT_TRUE(data);
        EXPECT_EQ(testing::AccountsIn(*data), typed.stored);
    }
}

}  // namespace
}  // namespace orvane
