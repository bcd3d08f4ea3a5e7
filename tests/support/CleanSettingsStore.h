// A real settings store holding nothing of ours: fresh database files in a temporary folder on
// Linux, the real registry with the program's keys removed on Windows.
#pragma once

#include <memory>
#include <string>

#include "platform/RegistryApi.h"

namespace orvane::testing {

class CleanSettingsStore {
public:
    CleanSettingsStore();
    ~CleanSettingsStore();
    CleanSettingsStore(const CleanSettingsStore&) = delete;
    CleanSettingsStore& operator=(const CleanSettingsStore&) = delete;

    RegistryApi& registry() { return *registry_; }

    // A second handle on the same store, as the next start of the program would open it.
    std::unique_ptr<RegistryApi> Reopen();

    // Makes every later write to the current user's settings fail (Linux only: the store's file
    // is moved beneath a regular file, which holds even for root). False where not possible.
    bool BreakWrites();

private:
    void RemoveOurKeys();
    std::string folder_;
    std::unique_ptr<RegistryApi> registry_;
};

}  // namespace orvane::testing
