// One owned handle, closed when its owner goes.
#pragma once

#include <windows.h>

#include <utility>

namespace orvane {

// Move-only owner of one HANDLE; INVALID_HANDLE_VALUE stands for none.
class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    // Swapping hands the handle held before to `other`, which closes it when it goes.
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    HANDLE get() const { return handle_; }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Leaves INVALID_HANDLE_VALUE behind, so a second Close or the destructor does nothing.
    void Close() {
        if (ok()) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    }

  private:
    HANDLE handle_;
};

}  // namespace orvane
