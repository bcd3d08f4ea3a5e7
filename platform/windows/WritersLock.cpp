// The writers' mutex: made on the first turn, waited for up to 5 s.
#include "platform/windows/WritersLock.h"

#include <string>

#include "platform/windows/UserMutexName.h"

namespace orvane {

namespace {

constexpr DWORD kWaitMs = 5000;

}  // namespace

WritersLock::~WritersLock() {
    while (held_ > 0) Give();
    if (mutex_) CloseHandle(mutex_);
}

bool WritersLock::Take() {
    if (held_ > 0) {
        ++held_;
        return true;
    }
    if (!mutex_)
        mutex_ =
            CreateMutexW(nullptr, FALSE, UserMutexName(L"Local\\Orvane_Config.Writers").c_str());
    if (!mutex_) return false;
    // WAIT_ABANDONED: the last writer ended without letting go (it was killed, say). Its writes
    // were each whole, so the next writer reads what it left, compares and goes on.
    const DWORD wait = WaitForSingleObject(mutex_, kWaitMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return false;
    held_ = 1;
    return true;
}

void WritersLock::Give() {
    if (held_ == 0) return;
    if (--held_ == 0) ReleaseMutex(mutex_);
}

}  // namespace orvane
