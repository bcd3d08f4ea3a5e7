// The turn that every writer of the saved accounts takes: a mutex under Local\ named for the user.
#pragma once

#include <windows.h>

namespace orvane {

// The registry has no transactions, so the writers of the accounts (the window, each console
// command) take turns through one mutex per logon session and user: each holds it from its read
// to its write, so that no other write lands in between. Taken again on the same thread, it is
// only counted. The system lets go of it when its owner ends, so a killed writer blocks nothing.
class WritersLock {
  public:
    WritersLock() = default;
    ~WritersLock();
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

    // Waits up to 5 s (the Linux store's wait for its lock); false when another writer kept it.
    bool Take();
    // Lets go of one Take that succeeded.
    void Give();

  private:
    HANDLE mutex_ = nullptr;
    unsigned held_ = 0;
};

}  // namespace orvane
