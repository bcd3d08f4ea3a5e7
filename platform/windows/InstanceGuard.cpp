// One open copy per user on Windows: a mutex under Local\ that the first copy owns for as long as
// its process lives, and that copy's window, which a later start finds and brings forward.
#include "platform/InstanceGuard.h"

#include <windows.h>

#include <string>

#include "platform/windows/UserMutexName.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

// How long a later start keeps trying to reach the first, which may be starting up itself.
constexpr ULONGLONG kPatienceMs = 5000;
constexpr DWORD kRetryMs = 50;

// A visible top-level window of `thread`, or nullptr.
HWND ShownWindowOf(DWORD thread) {
    HWND shown = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM found) -> BOOL {
            if (!IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

class WindowsInstanceGuard final : public InstanceGuard {
  public:
    WindowsInstanceGuard(std::u16string windowClass, std::u16string windowCaption)
        : windowClass_(std::move(windowClass)), windowCaption_(std::move(windowCaption)) {}

    ~WindowsInstanceGuard() override {
        if (!mutex_) return;
        if (owned_) ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }

    WindowsInstanceGuard(const WindowsInstanceGuard&) = delete;
    WindowsInstanceGuard& operator=(const WindowsInstanceGuard&) = delete;

    InstanceClaim Claim() override {
        // Owning the mutex, not making it, is the claim: every start opens it, so its mere
        // existence says nothing, while ownership passes to the next start when its owner ends.
        mutex_ = CreateMutexW(nullptr, FALSE, UserMutexName(L"Local\\Orvane_Config").c_str());
        if (!mutex_) return InstanceClaim::Claimed;
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            // Tried again each round: the first copy may end while this one waits for it.
            // WAIT_ABANDONED: the last owner ended without letting go (it was killed, say).
            const DWORD wait = WaitForSingleObject(mutex_, 0);
            if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
                owned_ = true;
                return InstanceClaim::Claimed;
            }
            if (wait != WAIT_TIMEOUT) return InstanceClaim::Claimed;
            if (BringFirstForward()) return InstanceClaim::FirstBroughtForward;
            if (GetTickCount64() - start >= kPatienceMs) return InstanceClaim::FirstUnreachable;
            Sleep(kRetryMs);
        }
    }

  private:
    // The first copy's main window, restored if minimised, and in front the window that has
    // its attention: a dialog or a box over it, or a question of its start while it is still
    // hidden. False while it has no window to show (it may have claimed a moment ago).
    bool BringFirstForward() const {
        HWND main = FindWindowW(Wide(windowClass_), Wide(windowCaption_));
        if (!main) return false;
        HWND front = nullptr;
        if (IsWindowVisible(main)) {
            // Asynchronous, so that a first copy that does not answer cannot hold this one up.
            if (IsIconic(main)) ShowWindowAsync(main, SW_RESTORE);
            front = GetLastActivePopup(main);
        } else {
            front = ShownWindowOf(GetWindowThreadProcessId(main, nullptr));
        }
        if (!front) return false;
        SetForegroundWindow(front);
        return true;
    }

    std::u16string windowClass_;
    std::u16string windowCaption_;
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
};

}  // namespace

std::unique_ptr<InstanceGuard> OpenInstanceGuard(InstanceGuardOptions options) {
    return std::make_unique<WindowsInstanceGuard>(std::move(options.windowClass),
                                                  std::move(options.windowCaption));
}

}  // namespace orvane
