// A bind mount for as long as the object lives.
#include "tests/support/BindMount.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace orvane::testing {

BindMount::BindMount(const std::filesystem::path& from, const std::filesystem::path& at,
                     Access access)
    : at_(at) {
    if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure_ = std::string("cannot mount here (") + std::strerror(errno) +
                   "): the test needs root, or CAP_SYS_ADMIN in its namespace";
        return;
    }
    mounted_ = true;
    // A second step, since a bind mount ignores MS_RDONLY when it is made.
    if (access == Access::ReadOnly &&
        ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        failure_ = std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
    }
}

BindMount::~BindMount() {
    if (!mounted_ || ::umount2(at_.c_str(), 0) == 0) return;
    ADD_FAILURE() << "could not unmount " << at_ << ": " << std::strerror(errno);
    ::umount2(at_.c_str(), MNT_DETACH);
}

}  // namespace orvane::testing
