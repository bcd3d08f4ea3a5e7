// Orvane_Config.exe over a settings key the registry refuses to open: it says why, ends without
// its window, and its exit status tells a script so.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/SelfLinkedKey.h"
#include "tests/win32/ProgramDriver.h"

namespace orvane::testing {
namespace {

std::wstring SystemText(LSTATUS status) {
    wchar_t buffer[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(status), 0, buffer,
                                        static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring text(buffer, length);
    text.erase(text.find_last_not_of(L"\r\n ") + 1);
    return text;
}

std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }

TEST(UnusableStoreTest, AKeyTheRegistryRefusesEndsTheProgramWithoutItsWindowAndStatus1) {
    settings::Reset();
    LSTATUS refusal = ERROR_SUCCESS;
    {
        SelfLinkedKey looped(L"Software\\Orvane");
        ASSERT_EQ(looped.MadeStatus(), ERROR_SUCCESS);
        refusal = looped.OpenStatus();
        // Not found would be read as a first start, which goes on to the window.
        ASSERT_NE(refusal, ERROR_SUCCESS);
        ASSERT_NE(refusal, ERROR_FILE_NOT_FOUND);

        ProgramDriver program;
        ASSERT_TRUE(program.Start());
        const auto box = program.WaitForMessageBox();
        ASSERT_TRUE(box.has_value()) << "no word of the refused key";
        EXPECT_EQ(box->text,
                  L"The saved accounts could not be read from the registry key "
                  L"HKEY_CURRENT_USER\\Software\\Orvane. " +
                      SystemText(refusal) +
                      L" Check that you may read this key, then start Orvane Config again.")
            << Narrow(box->text);
        EXPECT_EQ(box->title, L"Orvane_Config");
        EXPECT_TRUE(box->hasOk);
        EXPECT_EQ(program.FindWindowNow(ProgramDriver::kFormClass, ProgramDriver::kMainCaption),
                  nullptr)
            << "the window shows over accounts that were not read";
        ASSERT_TRUE(program.Answer(*box, IDOK));
        EXPECT_EQ(program.WaitForExit(), 1u);
    }
    // Nothing was written, through the link or beside it.
    HKEY key = nullptr;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Orvane", REG_OPTION_OPEN_LINK, KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(settings::ReadBinary(L"Data").has_value());
    settings::Reset();
}

}  // namespace
}  // namespace orvane::testing
