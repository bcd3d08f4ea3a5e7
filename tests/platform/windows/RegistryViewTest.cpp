// The Windows backend works in the registry's 32-bit view, where 32-bit programs keep their keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/Registry.h"
#include "tests/platform/TestKeyPath.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

// Widens each char16_t unit to a wchar_t; both are 16 bits on Windows, so text copies unit for
// unit.
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Writes a REG_SZ value straight through Win32 in the view given, bypassing the backend under
// test.
void PutText(REGSAM view, const std::u16string& path, const wchar_t* name, const wchar_t* text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr, 0,
                              KEY_WRITE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // REG_SZ sizes are in bytes and include the terminating null.
    const auto bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

bool KeyExists(REGSAM view, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_READ | view, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Each view holds a different SkypePath, so reading C:\Skype32 shows the backend looked in the
// 32-bit view.
TEST(RegistryViewTest, LocalMachineIsReadAndChangedInThe32BitView) {
    const std::u16string root = test::TestKeyPath("RegistryViewTest");
    testing::TestStore store({{kLocalMachine, root}});
    RegistryApi& api = store.registry();
    const std::u16string phone = root + u"\\Skype\\Phone";
    const std::u16string legacy = root + u"\\Orvne";

    PutText(KEY_WOW64_32KEY, phone, L"SkypePath", L"C:\\Skype32");
    PutText(KEY_WOW64_64KEY, phone, L"SkypePath", L"C:\\Skype64");
    EXPECT_EQ(RegReadString(api, kLocalMachine, phone, u"SkypePath", u"none"), u"C:\\Skype32");

    PutText(KEY_WOW64_32KEY, legacy, L"Data", L"x");
    PutText(KEY_WOW64_64KEY, legacy, L"Data", L"x");
    // The key exists in both views, and deleting through the backend must remove only the 32-bit
    // copy.
    EXPECT_EQ(api.DeleteKey(kLocalMachine, legacy), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, legacy));
    EXPECT_TRUE(KeyExists(KEY_WOW64_64KEY, legacy));

    // A key the backend creates must appear in the 32-bit view and not in the 64-bit one.
    RegWriteDword(api, kLocalMachine, root + u"\\Written", u"VC", 1);
    EXPECT_TRUE(KeyExists(KEY_WOW64_32KEY, root + u"\\Written"));
    EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, root + u"\\Written"));
}

}  // namespace
}  // namespace orvane
