// The Windows registry for one test case: its own key under both roots, removed around it.
#include "tests/platform/TestRegistry.h"

#include <windows.h>

#include <string>

#include "platform/PlatformRegistry.h"

namespace orvane::test {

namespace {

constexpr wchar_t kTestRoot[] = L"Software\\OrvaneRegistryTest";

// Removes the case's key in both views of both roots.
void RemoveTestKeys(const std::u16string& path) {
    const std::wstring caseName(path.begin() + std::size(kTestRoot), path.end());
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{KEY_WOW64_64KEY}}) {
            HKEY parent = nullptr;
            if (RegOpenKeyExW(root, kTestRoot, 0, KEY_ALL_ACCESS | view, &parent) ==
                ERROR_SUCCESS) {
                RegDeleteTreeW(parent, caseName.c_str());
                RegCloseKey(parent);
            }
            // Fails, as it should, while another case's key is still there.
            RegDeleteKeyExW(root, kTestRoot, view, 0);
        }
    }
}

}  // namespace

TestRegistry::TestRegistry(const std::string& caseName) : keyPath_(TestKeyPath(caseName)) {
    RemoveTestKeys(keyPath_);
    api_ = OpenPlatformRegistry();
}

TestRegistry::~TestRegistry() {
    api_.reset();
    RemoveTestKeys(keyPath_);
}

}  // namespace orvane::test
