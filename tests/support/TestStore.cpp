// The platform's real registry for one test.
#include "tests/support/TestStore.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "crypto/ByteArray.h"
#include "platform/PlatformRegistry.h"
#include "store/StoredSettings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>

#include "platform/linux/StorePaths.h"
#endif

namespace orvane::testing {

#ifdef _WIN32

TestStore::TestStore(std::vector<StoreKey> keys) : keys_(std::move(keys)) {
    // Removing before opening means each test starts without the keys an earlier run may have
    // left.
    RemoveKeys();
    registry_ = OpenPlatformRegistry();
}

TestStore::~TestStore() {
    // The registry is released first, so that none of its open handles remain while the keys are
    // deleted.
    registry_.reset();
    RemoveKeys();
}

// Both views: the program works in the 32-bit one, and a test may have written the other.
void TestStore::RemoveKeys() {
    for (const StoreKey& key : keys_) {
        const std::wstring path(key.path.begin(), key.path.end());
        // For "Software\\Orvane\\Settings" the parent is "Software\\Orvane" and the name
        // "Settings". With no backslash the parent path is empty, which opens the root itself.
        const std::size_t split = path.rfind(L'\\');
        const std::wstring parentPath = split == std::wstring::npos ? L"" : path.substr(0, split);
        const std::wstring name = split == std::wstring::npos ? path : path.substr(split + 1);
        const HKEY root = key.root == kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{KEY_WOW64_64KEY}}) {
            HKEY parent = nullptr;
            // A parent missing in a view is skipped, so an absent key is not an error.
            if (RegOpenKeyExW(root, parentPath.c_str(), 0, KEY_ALL_ACCESS | view, &parent) ==
                ERROR_SUCCESS) {
                RegDeleteTreeW(parent, name.c_str());
                RegCloseKey(parent);
            }
        }
    }
}

// Returns false: this backend offers no way to make writes fail.
bool TestStore::BreakWrites(RegKey) { return false; }

#else

TestStore::TestStore(std::vector<StoreKey> keys) : keys_(std::move(keys)) {
    // The temporary folder is made first, so both store files lie inside it and are removed with
    // it.
    folder_ = std::make_unique<TempFolder>();
    ::setenv(kUserStoreVariable, (*folder_ / "user/user.db").c_str(), 1);
    ::setenv(kMachineStoreVariable, (*folder_ / "machine/machine.db").c_str(), 1);
    // The registry is opened only after both variables are set, so it uses this test's files.
    registry_ = OpenPlatformRegistry();
}

TestStore::~TestStore() {
    // The registry is released before the variables are unset and before folder_ removes the
    // files.
    registry_.reset();
    ::unsetenv(kUserStoreVariable);
    ::unsetenv(kMachineStoreVariable);
}

// The store files are the test's own: nothing else to remove.
void TestStore::RemoveKeys() {}

bool TestStore::BreakWrites(RegKey root) {
    // A plain file named "not-a-folder" is written, and the store is pointed at a path below it,
    // such as "not-a-folder/user.db". No file can be made under a regular file, so writes to that
    // root fail. Returns true: writes are now broken.
    const std::filesystem::path blocker = *folder_ / "not-a-folder";
    std::ofstream(blocker) << "x";
    const bool user = root == kCurrentUser;
    ::setenv(user ? kUserStoreVariable : kMachineStoreVariable,
             (blocker / (user ? "user.db" : "machine.db")).c_str(), 1);
    // The store is reopened so that the new path takes effect.
    registry_ = OpenPlatformRegistry();
    return true;
}

#endif

// Opens a further registry over the same store, separate from registry_, to read back what the
// program wrote.
std::unique_ptr<RegistryApi> TestStore::Reopen() { return OpenPlatformRegistry(); }

std::vector<StoreKey> SettingsKeys() {
    return {{kCurrentUser, kSettingsKey},
            {kCurrentUser, kLegacySettingsKey},
            {kLocalMachine, kLegacySettingsKey}};
}

void WriteRegistryText(RegistryApi& registry, RegKey root, const std::u16string& keyPath,
                       const std::u16string& name, const std::u16string& text) {
    Bytes bytes;
    // Each UTF-16 unit is written low byte first, with the terminator included. For example, u"ab"
    // gives 61 00 62 00 00 00, six bytes.
    for (const char16_t unit : text + u'\0') {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    RegKey key = kNoKey;
    if (registry.CreateKey(root, keyPath, key) != kRegOk) {
        throw std::runtime_error("cannot create the key");
    }
    const RegStatus status = registry.SetValue(key, name, kRegSz, bytes.data(),
                                               static_cast<std::uint32_t>(bytes.size()));
    // The key is closed before the status check, so a failed write does not leave it open.
    registry.CloseKey(key);
    if (status != kRegOk) throw std::runtime_error("cannot write the value");
}

}  // namespace orvane::testing
