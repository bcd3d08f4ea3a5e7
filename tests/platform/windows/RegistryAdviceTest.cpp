// The advice of a start that the registry refuses: the key named, the system's own words for
// the failure, what to check. Wine does not enforce registry rights, so the refusal is injected.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountTable.h"
#include "store/StoredSettings.h"
#include "tests/support/FailingRegistry.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// The system's text for a status, as FormatMessage gives it, without its line end.
std::u16string SystemText(DWORD status) {
    // FormatMessageW returns the count of characters written without the terminator, or 0 on
    // failure, which leaves the text empty.
    wchar_t buffer[512] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, status,
                       0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    // On Windows wchar_t and char16_t are both 16 bits, so the units carry over unchanged.
    std::u16string text(reinterpret_cast<const char16_t*>(buffer), length);
    // System messages end with a line break and sometimes a space; these are stripped so the text
    // fits mid-sentence in the expected advice.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) {
        text.pop_back();
    }
    return text;
}

TEST(RegistryAdviceTest, ARefusedKeyIsNamedWithTheSystemsWordsForTheFailure) {
    // VC and an encrypted Data are written so that loading goes past the version check and reaches
    // the reading of Data.
    testing::TestStore store(testing::SettingsKeys());
    const std::u16string denied = SystemText(ERROR_ACCESS_DENIED);
    // Without system text, each expected advice would lack the words this test is meant to check.
    ASSERT_FALSE(denied.empty()) << "the system has no text for access denied";
    RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                   EncryptText(u"OVanna\0pa\0\0"s, GetPassPhrase()));

    struct Case {
        const char* name;
        // Root, key and value name of the refused call, then the status and whether it is a write.
        // In the first case the empty value name stands for opening the key itself.
        testing::RegistryFault fault;
        std::u16string expected;
    };
    const Case cases[] = {
        {"the key cannot be opened",
         {kCurrentUser, kSettingsKey, u""},
         u"The saved accounts could not be read from the registry key "
         u"HKEY_CURRENT_USER\\Software\\Orvane. " +
             denied + u" Check that you may read this key, then start Orvane Config again."},
        {"Data cannot be read",
         {kCurrentUser, kSettingsKey, u"Data"},
         u"The saved accounts could not be read from the registry key "
         u"HKEY_CURRENT_USER\\Software\\Orvane. " +
             denied + u" Check that you may read this key, then start Orvane Config again."},
        // Data that does not decrypt must be kept aside before it is replaced.
        {"DataInvalid cannot be written",
         {kCurrentUser, kSettingsKey, u"DataInvalid", ERROR_ACCESS_DENIED, true},
         u"The saved accounts could not be stored in the registry key "
         u"HKEY_CURRENT_USER\\Software\\Orvane. " +
             denied + u" Check that you may change this key, then start Orvane Config again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Data is replaced with three bytes that do not decrypt, so loading must try to keep them
        // aside in DataInvalid, the write that is refused.
        if (c.fault.onWrite) {
            RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
        }
        // Each case loads into an emptied account table.
        ResetAccountTable();
        testing::ScriptedToolkit toolkit;
        // Wraps the real store and refuses only the call named by this case's fault.
        testing::FailingRegistry failing(store.registry(), {c.fault});
        StoredValues loaded;
        // Every refusal must end the start with exactly one warning message.
        EXPECT_EQ(LoadStoredAccounts(failing, toolkit, loaded), LoadOutcome::Ended);
        ASSERT_EQ(toolkit.messages.size(), 1u);
        EXPECT_EQ(toolkit.messages[0].text, c.expected);
        EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
    }
}

}  // namespace
}  // namespace orvane
