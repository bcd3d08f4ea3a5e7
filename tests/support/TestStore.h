// The platform's real registry for one test: on Linux a fresh pair of store files in a temporary
// folder of the test's own, named through the environment; on Windows the registry itself, with
// the keys the test names removed, with all below them, before and after it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/RegistryApi.h"
#include "tests/support/TempFolder.h"

namespace orvane::testing {

struct StoreKey {
    RegKey root;
    std::u16string path;
};

class TestStore {
  public:
    explicit TestStore(std::vector<StoreKey> keys);
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    RegistryApi& registry() { return *registry_; }

    // A second handle on the same store, as the next start of the program would open it.
    std::unique_ptr<RegistryApi> Reopen();

    // Makes every later write under `root` fail (Linux only: that root's store file is moved
    // beneath a regular file, which holds even for root). False where not possible.
    bool BreakWrites(RegKey root = kCurrentUser);

  private:
    void RemoveKeys();
    std::vector<StoreKey> keys_;
    std::unique_ptr<TempFolder> folder_;  // Linux: where the store files are
    std::unique_ptr<RegistryApi> registry_;
};

// The program's own keys: its settings, and the legacy key under both roots.
std::vector<StoreKey> SettingsKeys();

// Writes a text value (type 1) with its ending U+0000, as other programs leave them.
void WriteRegistryText(RegistryApi& registry, RegKey root, const std::u16string& keyPath,
                       const std::u16string& name, const std::u16string& text);

}  // namespace orvane::testing
