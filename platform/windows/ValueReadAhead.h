// A large value read on a thread of its own while the program opens its window, and handed to
// the program's own read of it when its key has not been written since.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>

namespace orvane {

class ValueReadAhead {
  public:
    // Starts reading `name` of the key at `path` under `root`, as seen through `view`, on a
    // thread of its own. A value under `smallest` bytes is left alone: a read of its own costs it
    // little.
    ValueReadAhead(HKEY root, std::u16string path, std::u16string name, REGSAM view,
                   std::uint32_t smallest);
    // Waits for the read and lets its bytes go.
    ~ValueReadAhead();
    ValueReadAhead(const ValueReadAhead&) = delete;
    ValueReadAhead& operator=(const ValueReadAhead&) = delete;

    // Whether this is the read of value `name` of the key at `path` under `root`.
    bool Reads(HKEY root, const std::u16string& path, const std::u16string& name) const;

    // Answers a query of the value through `key`, an open handle to the same key, as
    // RegistryApi::QueryValue does: with `data` null its type and size, else its bytes, which
    // are then let go. False, with nothing set, when the read failed, the key was written since
    // it began, or the buffer is too small: the caller then asks the registry itself.
    bool Answer(HKEY key, std::uint32_t& type, std::uint8_t* data, std::uint32_t& size);

  private:
    // On the reader's thread; closes `key`.
    void Read(HKEY key);
    void Release();

    HKEY root_;
    std::u16string path_;
    std::u16string name_;
    std::thread reader_;
    // Set by the reader, read once it has been joined.
    bool read_ = false;
    FILETIME written_{};             // the key's last write when the value was read
    std::uint8_t* block_ = nullptr;  // from VirtualAlloc: the system's header, then the bytes
    std::uint32_t type_ = 0;
    std::uint32_t size_ = 0;
};

}  // namespace orvane
