// The busy handler: every wait of a registry's connections comes out of one span of time.
#include "platform/linux/LockWait.h"

#include <algorithm>
#include <thread>

namespace orvane {

namespace {

// Long enough to wait out another process's short write, short enough not to hang the GUI. All
// waits share one such span, and the next span opens only once kLockWaitPeriod has passed since
// the last one opened: a start, whose operations follow each other closely, waits 5 s at most in
// all, however many statements meet the lock.
constexpr auto kLockWaitSpan = std::chrono::seconds(5);
constexpr auto kLockWaitPeriod = std::chrono::seconds(10);
constexpr auto kLockRetryPause = std::chrono::milliseconds(10);

int WaitForLock(void* state, int) {
    auto& wait = static_cast<LockWait*>(state)->opened;
    const auto now = std::chrono::steady_clock::now();
    if (!wait || now >= *wait + kLockWaitPeriod) {
        wait = now;
    }
    const auto end = *wait + kLockWaitSpan;
    if (now >= end) {
        return 0;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, kLockRetryPause));
    return 1;
}

}  // namespace

void WaitForLocks(sqlite3* db, LockWait& wait) { sqlite3_busy_handler(db, WaitForLock, &wait); }

}  // namespace orvane
