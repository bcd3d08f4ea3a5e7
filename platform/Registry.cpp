// Typed registry reads and writes over the platform's six registry operations.
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace orvane {

namespace {

// Every wrapper opens at most one key and must close it on every path out.
class KeyHandle {
  public:
    // Holds the key as kNoKey until an open or create fills it through get(); since CloseKey
    // accepts kNoKey, a handle whose open failed closes nothing, and every early return still
    // closes a key that did open.
    explicit KeyHandle(RegistryApi& api) : api_(api) {}
    ~KeyHandle() { api_.CloseKey(key_); }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;

    RegKey& get() { return key_; }

  private:
    RegistryApi& api_;
    RegKey key_ = kNoKey;
};

// Not there is one answer; any other failure leaves the store's content unknown.
ReadOutcome FailureOutcome(RegStatus status) {
    // Maps a status to a read outcome: kRegNotFound (missing key or value) becomes Absent, and
    // every other failure becomes Unreadable.
    return status == kRegNotFound ? ReadOutcome::Absent : ReadOutcome::Unreadable;
}

}  // namespace

ReadOutcome RegCheckedReadDword(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                                const std::u16string& valueName, std::int32_t defaultValue,
                                std::int32_t& result) {
    result = defaultValue;
    KeyHandle key(api);
    // A key that cannot be opened leaves `result` at the default set above.
    if (const RegStatus opened = api.OpenKey(root, keyPath, key.get()); opened != kRegOk) {
        return FailureOutcome(opened);
    }

    // A value shorter than 4 bytes leaves the high bytes zero; a longer one does not fit and
    // reads as the default, like a value of another type.
    std::uint8_t buffer[4] = {0, 0, 0, 0};
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    const RegStatus status = api.QueryValue(key.get(), valueName, type, buffer, size);
    // A value longer than 4 bytes answers kRegMoreData. It counts as found, and `result` keeps the
    // default.
    if (status == kRegMoreData) {
        return ReadOutcome::Found;
    }
    if (status != kRegOk) {
        return FailureOutcome(status);
    }
    // Bytes are joined least significant first. For example, a 2-byte value 01 02 gives 0x0201 =
    // 513, and FF FF FF FF gives -1. A value of another type leaves the default.
    if (type == kRegDword) {
        const std::uint32_t word = static_cast<std::uint32_t>(buffer[0]) |
                                   static_cast<std::uint32_t>(buffer[1]) << 8 |
                                   static_cast<std::uint32_t>(buffer[2]) << 16 |
                                   static_cast<std::uint32_t>(buffer[3]) << 24;
        result = static_cast<std::int32_t>(word);
    }
    return ReadOutcome::Found;
}

ReadOutcome RegCheckedReadBinary(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                                 const std::u16string& valueName, const ByteArray& defaultValue,
                                 ByteArray& result) {
    result = defaultValue;
    KeyHandle key(api);
    if (const RegStatus opened = api.OpenKey(root, keyPath, key.get()); opened != kRegOk) {
        return FailureOutcome(opened);
    }

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // A null buffer asks only for the type and the length in bytes, so the buffer below can be
    // sized to the value.
    if (const RegStatus status = api.QueryValue(key.get(), valueName, type, nullptr, size);
        status != kRegOk) {
        return FailureOutcome(status);
    }
    // A value of another type, or one of length 0, is found but keeps the default.
    if (type != kRegBinary || size == 0) {
        return ReadOutcome::Found;
    }
    Bytes data(size, 0);
    // A second query that fails (the value changed in between) must not pass zero bytes off as
    // stored data.
    if (const RegStatus status = api.QueryValue(key.get(), valueName, type, data.data(), size);
        status != kRegOk) {
        return FailureOutcome(status);
    }
    // The second query may report a different type or a shorter length than the first. Only binary
    // data that is still non-empty replaces the default, trimmed to the length actually read.
    if (type == kRegBinary && size > 0) {
        data.resize(size);
        result = std::move(data);
    }
    return ReadOutcome::Found;
}

ReadOutcome RegReadValueInto(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                             const std::u16string& valueName, std::uint32_t& type,
                             std::uint32_t& size,
                             const std::function<std::uint8_t*(std::uint32_t)>& roomFor) {
    KeyHandle key(api);
    if (const RegStatus opened = api.OpenKey(root, keyPath, key.get()); opened != kRegOk) {
        return FailureOutcome(opened);
    }
    // `type` is set by the query itself. `size` must be 0 on entry so that the size-only query
    // reads no buffer.
    size = 0;
    if (const RegStatus status = api.QueryValue(key.get(), valueName, type, nullptr, size);
        status != kRegOk) {
        return FailureOutcome(status);
    }
    // Adding kValueReadRoom must not wrap the 32-bit size, so a size this large is refused before
    // the sum is taken.
    if (size > UINT32_MAX - kValueReadRoom) return ReadOutcome::Unreadable;
    if (size > 0) {
        // The buffer is kValueReadRoom bytes longer than the value. For example, a 10-byte value
        // is read into 26 bytes, which lets a backend read it in place.
        std::uint32_t withRoom = size + kValueReadRoom;
        if (const RegStatus status =
                api.QueryValue(key.get(), valueName, type, roomFor(withRoom), withRoom);
            status != kRegOk) {
            // Any failure of this second query counts as Unreadable rather than going through
            // FailureOutcome.
            return ReadOutcome::Unreadable;
        }
        // A value that grew in between is no value read.
        if (withRoom > size) return ReadOutcome::Unreadable;
        // After the query, `withRoom` holds the length actually copied, and that length becomes
        // the caller's `size`.
        size = withRoom;
    }
    return ReadOutcome::Found;
}

ReadOutcome RegReadValue(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                         const std::u16string& valueName, std::optional<RegValue>& result) {
    // `result` stays empty on every path except Found, so callers can test it alone.
    result.reset();
    RegValue value;
    std::uint32_t size = 0;
    const ReadOutcome outcome = RegReadValueInto(api, root, keyPath, valueName, value.type, size,
                                                 [&value](std::uint32_t room) {
                                                     // The buffer is sized to the value plus the extra
                                                     // room. The resize below trims it back: in the
                                                     // 10-byte example, from 26 bytes to 10. A value of
                                                     // length 0 never calls this, and its data stays
                                                     // empty.
                                                     value.data.resize(room);
                                                     return value.data.data();
                                                 });
    if (outcome != ReadOutcome::Found) return outcome;
    value.data.resize(size);
    result = std::move(value);
    return ReadOutcome::Found;
}

void RegWriteValue(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                   const std::u16string& valueName, const RegValue& value) {
    // SetValue takes a 32-bit length, so data longer than that is not written at all.
    if (value.data.size() > UINT32_MAX) {
        return;
    }
    KeyHandle key(api);
    if (api.CreateKey(root, keyPath, key.get()) != kRegOk) {
        return;
    }
    // A one-byte array stands in for empty data so that SetValue is always given a non-null
    // pointer. The size passed with it is still 0.
    static const std::uint8_t kNoBytes[1] = {0};
    api.SetValue(key.get(), valueName, value.type,
                 value.data.empty() ? kNoBytes : value.data.data(),
                 static_cast<std::uint32_t>(value.data.size()));
}

void RegDeleteValue(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                    const std::u16string& valueName) {
    {
        // The existing key is opened for reading first so that a missing key returns here instead
        // of being created by CreateKey. The inner scope closes this read handle before the
        // writable one is opened.
        KeyHandle existing(api);
        if (api.OpenKey(root, keyPath, existing.get()) != kRegOk) {
            return;
        }
    }
    KeyHandle key(api);
    // The write handle is needed because DeleteValue works only on a key from CreateKey. A missing
    // value is not reported, since nothing here reports failure.
    if (api.CreateKey(root, keyPath, key.get()) == kRegOk) {
        api.DeleteValue(key.get(), valueName);
    }
}

void RegDeleteKeyIfEmpty(RegistryApi& api, RegKey root, const std::u16string& keyPath) {
    {
        // A store without QueryKeyCounts answers kRegNotImplemented, so its keys are never deleted
        // here. The key is closed when the scope ends, before DeleteKey runs on its path.
        KeyHandle key(api);
        std::uint32_t subkeys = 0;
        std::uint32_t values = 0;
        if (api.OpenKey(root, keyPath, key.get()) != kRegOk ||
            api.QueryKeyCounts(key.get(), subkeys, values) != kRegOk || subkeys != 0 ||
            values != 0) {
            return;
        }
    }
    api.DeleteKey(root, keyPath);
}

std::int32_t RegReadDword(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                          const std::u16string& valueName, std::int32_t defaultValue) {
    // RegCheckedReadDword assigns `result` on every path, so the outcome can be ignored: Absent
    // and Unreadable alike yield the default.
    std::int32_t result = defaultValue;
    RegCheckedReadDword(api, root, keyPath, valueName, defaultValue, result);
    return result;
}

ByteArray RegReadBinary(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                        const std::u16string& valueName, const ByteArray& defaultValue) {
    ByteArray result;
    RegCheckedReadBinary(api, root, keyPath, valueName, defaultValue, result);
    return result;
}

std::u16string RegReadString(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                             const std::u16string& valueName, const std::u16string& defaultValue) {
    std::u16string result = defaultValue;
    KeyHandle key(api);
    // The open status is not checked. A failed open leaves kNoKey, and QueryValue then fails on
    // it, so the default is returned.
    api.OpenKey(root, keyPath, key.get());

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // Only kRegSz is read; REG_EXPAND_SZ and every other type keep the default.
    if (api.QueryValue(key.get(), valueName, type, nullptr, size) == kRegOk && type == kRegSz) {
        // Filled with spaces so that a second query that fails reads as blanks, never as stale
        // memory.
        Bytes buffer(size, 0);
        // Only even positions are set to 0x20; odd positions stay 0, so each whole unit reads as
        // U+0020. When the size is odd, the last byte stays 0 and is dropped below.
        for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
            buffer[i] = 0x20;
        }
        if (size > 0) {
            api.QueryValue(key.get(), valueName, type, buffer.data(), size);
        }
        // UTF-16LE code units; a lone trailing byte is not a whole unit and is dropped.
        std::u16string text;
        text.reserve(buffer.size() / 2);
        for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(buffer[i] | buffer[i + 1] << 8);
            if (unit == u'\0') {
                break;
            }
            text.push_back(unit);
        }
        result = std::move(text);
    }
    return result;
}

void RegWriteDword(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                   const std::u16string& valueName, std::int32_t value) {
    KeyHandle key(api);
    if (api.CreateKey(root, keyPath, key.get()) != kRegOk) {
        return;
    }
    // Stored least significant byte first. For example, 0x12345678 is written as 78 56 34 12,
    // matching the read in RegCheckedReadDword.
    const auto word = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
        static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    api.SetValue(key.get(), valueName, kRegDword, bytes, sizeof bytes);
}

void RegWriteBinary(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                    const std::u16string& valueName, const ByteArray& data) {
    // A value's length is a 32-bit count: a larger array cannot be stored whole.
    if (data && data->size() > UINT32_MAX) {
        return;
    }
    KeyHandle key(api);
    if (api.CreateKey(root, keyPath, key.get()) != kRegOk) {
        return;
    }
    static const std::uint8_t kNoBytes[1] = {0};
    const std::uint8_t* bytes = data && !data->empty() ? data->data() : kNoBytes;
    const auto size = data ? static_cast<std::uint32_t>(data->size()) : 0U;
    api.SetValue(key.get(), valueName, kRegBinary, bytes, size);
}

void RegWriteString(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                    const std::u16string& valueName, const std::u16string& value) {
    // UTF-16LE with its closing U+0000, as the registry keeps text.
    if (value.size() >= UINT32_MAX / 2 - 1) {
        return;
    }
    Bytes bytes;
    bytes.reserve((value.size() + 1) * 2);
    for (const char16_t unit : value) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    // Two zero bytes form the closing U+0000 that RegReadString stops at.
    bytes.insert(bytes.end(), {0, 0});
    KeyHandle key(api);
    if (api.CreateKey(root, keyPath, key.get()) != kRegOk) {
        return;
    }
    api.SetValue(key.get(), valueName, kRegSz, bytes.data(),
                 static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace orvane
