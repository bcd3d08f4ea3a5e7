// The Windows registry for one test case: its own key under both roots, removed around it.
#include "tests/platform/TestRegistry.h"

#include <windows.h>

#include "platform/PlatformRegistry.h"

namespace orvane::test {

namespace {

void RemoveTestKeys(const std::u16string& path) {
    const auto* name = reinterpret_cast<const wchar_t*>(path.c_str());
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegDeleteTreeW(root, name);
        // Fails, as it should, while another case's key is still there.
        RegDeleteKeyW(root, L"Software\\OrvaneRegistryTest");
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
