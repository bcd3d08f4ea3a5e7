// A folder mounted at another place, or made read-only where it is, for as long as the object
// lives (Linux): root, which the tests run as, may write whatever a file's mode says, but not
// into a read-only mount.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::testing {

class BindMount {
  public:
    enum class Access { ReadWrite, ReadOnly };

    // Binds `from` at `at`. Unmounted however the test ends; a mount that will not go is a
    // failure of the test, and is then detached.
    BindMount(const std::filesystem::path& from, const std::filesystem::path& at,
              Access access = Access::ReadWrite);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    // Empty when the mount is in place as asked; otherwise why not, for a skip: mounting needs
    // root, or CAP_SYS_ADMIN in the test's namespace.
    const std::string& failure() const { return failure_; }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string failure_;
};

// `folder` read-only for everybody, the administrator included: bound onto itself, read-only.
class ReadOnlyFolder : public BindMount {
  public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder)
        : BindMount(folder, folder, Access::ReadOnly) {}
};

}  // namespace orvane::testing
