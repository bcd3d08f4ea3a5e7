// The SQLite store for one test case: two files in a temporary folder of its own.
#include "tests/platform/TestRegistry.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/PlatformRegistry.h"
#include "platform/linux/StorePaths.h"

namespace orvane::test {

// Makes a folder of its own, points the user and machine store variables at user/user.db and
// machine/machine.db inside it, replacing any earlier value, and only then opens the platform
// registry.
TestRegistry::TestRegistry(const std::string& caseName) : keyPath_(TestKeyPath(caseName)) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvane-registry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    // pattern now holds the name that mkdtemp chose.
    folder_ = pattern;
    ::setenv(kUserStoreVariable, (folder_ + "/user/user.db").c_str(), 1);
    ::setenv(kMachineStoreVariable, (folder_ + "/machine/machine.db").c_str(), 1);
    api_ = OpenPlatformRegistry();
}

TestRegistry::~TestRegistry() {
    // The registry is released first, before the variables are cleared and the folder with its
    // stores is removed.
    api_.reset();
    ::unsetenv(kUserStoreVariable);
    ::unsetenv(kMachineStoreVariable);
    std::error_code ignored;
    // Removal errors are ignored so the destructor never throws.
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace orvane::test
