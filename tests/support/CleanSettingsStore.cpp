// A real settings store holding nothing of ours, for tests.
#include "tests/support/CleanSettingsStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/PlatformRegistry.h"
#include "store/StoredSettings.h"

namespace orvane::testing {

#ifdef _WIN32

// On Windows the keys are removed on the way in and on the way out, so the test starts empty and
// leaves none of ours behind.
CleanSettingsStore::CleanSettingsStore() : registry_(OpenPlatformRegistry()) { RemoveOurKeys(); }
CleanSettingsStore::~CleanSettingsStore() { RemoveOurKeys(); }
bool CleanSettingsStore::BreakWrites() { return false; }

#else

namespace {
// Points both stores at files in folder; this must run before OpenPlatformRegistry for the handle
// to use them.
void SetStoreFiles(const std::string& folder) {
    setenv("ORVANE_USER_STORE", (folder + "/user.db").c_str(), 1);
    setenv("ORVANE_MACHINE_STORE", (folder + "/machine.db").c_str(), 1);
}
}  // namespace

CleanSettingsStore::CleanSettingsStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-store-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    SetStoreFiles(folder_);
    registry_ = OpenPlatformRegistry();
}

CleanSettingsStore::~CleanSettingsStore() {
    // The handle goes first, so the store is closed before its files are deleted.
    registry_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool CleanSettingsStore::BreakWrites() {
    const std::string blocker = folder_ + "/not-a-folder";
    // user.db is then asked for beneath a regular file, a path nobody can create; only the user
    // store moves, and reopening the handle makes it take up the new path.
    std::ofstream(blocker) << "x";
    setenv("ORVANE_USER_STORE", (blocker + "/user.db").c_str(), 1);
    registry_ = OpenPlatformRegistry();
    return true;
}

#endif

std::unique_ptr<RegistryApi> CleanSettingsStore::Reopen() { return OpenPlatformRegistry(); }

void CleanSettingsStore::RemoveOurKeys() {
    registry_->DeleteKey(kCurrentUser, kSettingsKey);
    registry_->DeleteKey(kCurrentUser, kLegacySettingsKey);
    registry_->DeleteKey(kLocalMachine, kLegacySettingsKey);
}

}  // namespace orvane::testing
