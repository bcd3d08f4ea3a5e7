// The registry operations on the Windows registry itself, through its wide-character functions.
#include "platform/PlatformRegistry.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RegistryApi.h"
#include "platform/windows/NtValueRead.h"
#include "platform/windows/RegistryAdvice.h"
#include "platform/windows/ValueReadAhead.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WritersLock.h"

namespace orvane {

namespace {

// RegQueryValueExW reads a value into a buffer of its own and copies it into the caller's: over
// many accounts, megabytes held twice. Buffers this large are read into in place instead, with
// room for the header before the bytes, which then move to the start.
constexpr std::uint32_t kReadInPlaceFrom = 64 * 1024;

// The read in place; nullopt when it cannot be done so (the buffer holds the value but not the
// header, or any failure), which RegQueryValueExW then does and reports in its own words.
std::optional<LSTATUS> QueryInPlace(HKEY handle, const std::u16string& name, std::uint32_t& type,
                                    std::uint8_t* data, std::uint32_t& size) {
    std::uint32_t valueType = 0;
    std::uint32_t length = 0;
    if (!ReadValueWithHeader(handle, name, data, size, valueType, length) ||
        length > size - kPartialInformationHeader) {
        return std::nullopt;
    }
    std::memmove(data, data + kPartialInformationHeader, length);
    type = valueType;
    size = length;
    return ERROR_SUCCESS;
}

// The predefined handles are sign-extended on 64-bit Windows, so they are mapped, not cast.
HKEY RootHandle(RegKey root) {
    if (root == kCurrentUser) {
        return HKEY_CURRENT_USER;
    }
    if (root == kLocalMachine) {
        return HKEY_LOCAL_MACHINE;
    }
    return nullptr;
}

// Earlier versions of this program were 32-bit, and so is Skype's installer: the legacy key and
// SkypePath under the local machine live in the registry's 32-bit view, so a 64-bit build looks
// there too. The current user's Software keys are the same in both views.
constexpr REGSAM kView = KEY_WOW64_32KEY;

HKEY OpenHandle(RegKey key) { return reinterpret_cast<HKEY>(key); }

RegKey FromHandle(HKEY key) { return reinterpret_cast<RegKey>(key); }

bool IsText(std::uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

class WindowsRegistry final : public RegistryApi {
  public:
    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return KeyUnderRoot(root, path, key, false, [&](HKEY rootHandle, HKEY& opened) {
            return RegOpenKeyExW(rootHandle, Wide(path), 0, KEY_READ | kView, &opened);
        });
    }

    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return KeyUnderRoot(root, path, key, true, [&](HKEY rootHandle, HKEY& created) {
            return RegCreateKeyExW(rootHandle, Wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_READ | KEY_WRITE | kView, nullptr, &created, nullptr);
        });
    }

    void ReadAhead(RegKey root, const std::u16string& path, const std::u16string& name) override {
        const HKEY rootHandle = RootHandle(root);
        if (rootHandle != nullptr) {
            readAhead_ =
                std::make_unique<ValueReadAhead>(rootHandle, path, name, kView, kReadInPlaceFrom);
        }
    }

    RegStatus QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                         std::uint8_t* data, std::uint32_t& size) override {
        if (key == kNoKey) {
            return ERROR_INVALID_HANDLE;
        }
        if (const auto place = places_.find(key);
            readAhead_ && place != places_.end() &&
            readAhead_->Reads(RootHandle(place->second.root), place->second.path, name)) {
            const bool answered = readAhead_->Answer(OpenHandle(key), type, data, size);
            // Kept from the size's query to the bytes', and used once.
            if (!answered || data != nullptr) readAhead_.reset();
            if (answered) return NotedFor(key, ERROR_SUCCESS, false);
        }
        if (data != nullptr && size >= kReadInPlaceFrom) {
            if (const std::optional<LSTATUS> read =
                    QueryInPlace(OpenHandle(key), name, type, data, size)) {
                return NotedFor(key, *read, false);
            }
        }
        DWORD valueType = REG_NONE;
        DWORD valueSize = data == nullptr ? 0 : size;
        const LSTATUS status =
            RegQueryValueExW(OpenHandle(key), Wide(name), nullptr, &valueType, data, &valueSize);
        type = valueType;
        size = valueSize;
        return NotedFor(key, status, false);
    }

    RegStatus SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size) override {
        if (key == kNoKey) {
            return ERROR_INVALID_HANDLE;
        }
        if (!IsText(type)) {
            return NotedFor(key, RegSetValueExW(OpenHandle(key), Wide(name), 0, type, data, size),
                            true);
        }
        // For text, Windows looks at the character just past the data and counts it in when it
        // is a terminator. A non-zero one after a copy keeps the stored bytes exactly those
        // given, and keeps that look inside our own buffer.
        std::vector<std::uint8_t> padded(size + std::size_t{2}, 0xFF);
        if (size > 0) {
            std::memcpy(padded.data(), data, size);
        }
        return NotedFor(
            key, RegSetValueExW(OpenHandle(key), Wide(name), 0, type, padded.data(), size), true);
    }

    RegStatus DeleteValue(RegKey key, const std::u16string& name) override {
        if (key == kNoKey) {
            return ERROR_INVALID_HANDLE;
        }
        return NotedFor(key, RegDeleteValueW(OpenHandle(key), Wide(name)), true);
    }

    RegStatus QueryKeyCounts(RegKey key, std::uint32_t& subkeys, std::uint32_t& values) override {
        subkeys = values = 0;
        if (key == kNoKey) {
            return ERROR_INVALID_HANDLE;
        }
        DWORD keyCount = 0;
        DWORD valueCount = 0;
        const LSTATUS status =
            RegQueryInfoKeyW(OpenHandle(key), nullptr, nullptr, nullptr, &keyCount, nullptr,
                             nullptr, &valueCount, nullptr, nullptr, nullptr, nullptr);
        subkeys = keyCount;
        values = valueCount;
        return NotedFor(key, status, false);
    }

    void CloseKey(RegKey key) override {
        if (key != kNoKey) {
            RegCloseKey(OpenHandle(key));
            places_.erase(key);
        }
    }

    RegStatus DeleteKey(RegKey root, const std::u16string& path) override {
        const HKEY rootHandle = RootHandle(root);
        // An empty path names the root itself, which is never deleted.
        if (rootHandle == nullptr || path.empty()) {
            return ERROR_INVALID_PARAMETER;
        }
        return Noted({root, path, RegDeleteKeyExW(rootHandle, Wide(path), kView, 0), true});
    }

    RegFailure LastFailure() const override { return lastFailure_; }

    // The registry has no transactions: a transaction is the writers' turn.
    RegStatus BeginWriteTransaction() override { return BeginWritersTurn(); }
    RegStatus EndWriteTransaction() override {
        EndWritersTurn();
        return kRegOk;
    }
    RegStatus BeginWritersTurn() override {
        if (writers_.Take()) return kRegOk;
        return Noted({kCurrentUser, u"", kRegBusy, true});
    }
    void EndWritersTurn() override { writers_.Give(); }

    std::u16string FailureAdvice(const RegFailure& failure) const override {
        return RegistryFailureAdvice(failure);
    }

    std::u16string ForeignStoreAdvice(const std::u16string& file) const override {
        return RegistryForeignStoreAdvice(file);
    }

  private:
    struct Place {
        RegKey root;
        std::u16string path;
    };

    // A key opened or created by `open` under one of the roots, its place kept for the advice of
    // a later failure on it.
    template <class Open>
    RegStatus KeyUnderRoot(RegKey root, const std::u16string& path, RegKey& key, bool writing,
                           Open open) {
        key = kNoKey;
        const HKEY rootHandle = RootHandle(root);
        if (rootHandle == nullptr) {
            return ERROR_INVALID_HANDLE;
        }
        HKEY handle = nullptr;
        const LSTATUS status = open(rootHandle, handle);
        if (status == ERROR_SUCCESS) {
            key = FromHandle(handle);
            places_[key] = {root, path};
        }
        return Noted({root, path, status, writing});
    }

    // Keeps what the advice of a later failure needs to name.
    RegStatus Noted(RegFailure failure) {
        if (failure.status != ERROR_SUCCESS && failure.status != ERROR_FILE_NOT_FOUND &&
            failure.status != ERROR_MORE_DATA) {
            lastFailure_ = failure;
        }
        return failure.status;
    }
    RegStatus NotedFor(RegKey key, RegStatus status, bool writing) {
        const auto place = places_.find(key);
        return place == places_.end()
                   ? Noted({kNoKey, u"", status, writing})
                   : Noted({place->second.root, place->second.path, status, writing});
    }

    std::map<RegKey, Place> places_;             // the root and path of each open key
    std::unique_ptr<ValueReadAhead> readAhead_;  // the value being read ahead, until it is read
    WritersLock writers_;
    RegFailure lastFailure_;
};

}  // namespace

std::unique_ptr<RegistryApi> OpenPlatformRegistry() { return std::make_unique<WindowsRegistry>(); }

}  // namespace orvane
