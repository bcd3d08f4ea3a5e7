// One open copy of the program per user and store: a later start finds the first.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace orvane {

enum class InstanceClaim {
    Claimed,              // this copy is the only one; it keeps the claim until its process ends
    FirstBroughtForward,  // another copy holds the claim and was brought to the front
    FirstUnreachable,     // another copy holds the claim and could not be brought forward
};

class InstanceGuard {
  public:
    virtual ~InstanceGuard() = default;

    // Called once, before the store is read. Of two starts at the same moment exactly one
    // claims. A claim ends with its process, however that ends (a killed copy included), or
    // when the guard is destroyed: nothing is left behind that blocks a later start. Where the
    // claim cannot be made at all (no place for the lock), answers Claimed: the start goes on
    // unguarded rather than not at all. Waits a few seconds at most for another copy to answer.
    virtual InstanceClaim Claim() = 0;
};

struct InstanceGuardOptions {
    // Windows: the class and caption of the main window, by which a later start finds it and
    // brings it forward itself. Linux ignores them.
    std::u16string windowClass;
    std::u16string windowCaption;

    // Linux: runs on the window thread, from the event loop, when a later start asks this copy
    // to come to the front. Windows ignores it.
    std::function<void()> bringForward;
};

// Windows: a mutex under Local\ (the logon session), named for the user. Linux: locks held on
// files named for the file the user's store path reaches, by its real path and, once it is there,
// by its device and inode (a different store may run beside it), and a local socket beside each
// through which later starts ask for the window. Never fails.
std::unique_ptr<InstanceGuard> OpenInstanceGuard(InstanceGuardOptions options);

}  // namespace orvane
