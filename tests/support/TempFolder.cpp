// A fresh temporary folder for one test.
#include "tests/support/TempFolder.h"

#include <atomic>
#include <random>
#include <stdexcept>
#include <system_error>

namespace orvane::testing {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() /
            ("orvane-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) {
            // The canonical form, so that paths the program reports compare equal.
            path_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave entries read-only; removal as the owner still works on both systems.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace orvane::testing
