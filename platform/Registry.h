// Typed registry reads with a default and writes that create their key. None of them reports
// failure: a read that cannot deliver a value of the expected type returns the default, and a
// write that fails is simply not done.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "crypto/ByteArray.h"
#include "platform/RegistryApi.h"

namespace orvane {

// Whether a read found the value, found nothing there, or could not tell (the store failed for
// any other reason than "not found"). A value of another type counts as found and reads as the
// default, as in the wrappers below.
enum class ReadOutcome { Found, Absent, Unreadable };

// RegReadDword and RegReadBinary, telling also which of the three happened. `result` is what the
// wrapper of the same name returns.
ReadOutcome RegCheckedReadDword(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                                const std::u16string& valueName, std::int32_t defaultValue,
                                std::int32_t& result);
ReadOutcome RegCheckedReadBinary(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                                 const std::u16string& valueName, const ByteArray& defaultValue,
                                 ByteArray& result);

// A value as the store holds it, whatever its type: what is kept aside or compared byte for byte.
struct RegValue {
    std::uint32_t type = 0;
    Bytes data;
    bool operator==(const RegValue&) const = default;
};

// Reads a value whole, as RegReadValue does, into the room `roomFor(bytes)` gives, `bytes` being
// its size and kValueReadRoom more (called only for a value of at least one byte, and never
// returning null); `type` and `size` are the value's when it was found.
ReadOutcome RegReadValueInto(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                             const std::u16string& valueName, std::uint32_t& type,
                             std::uint32_t& size,
                             const std::function<std::uint8_t*(std::uint32_t)>& roomFor);

// Reads a value whole; `result` is nullopt unless it was found.
ReadOutcome RegReadValue(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                         const std::u16string& valueName, std::optional<RegValue>& result);

// Writes a value with its type and bytes, creating its key.
void RegWriteValue(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                   const std::u16string& valueName, const RegValue& value);

// A REG_DWORD of up to 4 bytes, least significant first, missing high bytes zero.
std::int32_t RegReadDword(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                          const std::u16string& valueName, std::int32_t defaultValue);

// The bytes of a REG_BINARY value; one of length 0 reads as the default.
ByteArray RegReadBinary(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                        const std::u16string& valueName, const ByteArray& defaultValue);

// A REG_SZ value (UTF-16LE) up to its first U+0000, or whole when it has none. REG_EXPAND_SZ
// reads as the default.
std::u16string RegReadString(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                             const std::u16string& valueName, const std::u16string& defaultValue);

void RegWriteDword(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                   const std::u16string& valueName, std::int32_t value);

// An unset array is written as a value of length 0.
void RegWriteBinary(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                    const std::u16string& valueName, const ByteArray& data);

// Deletes a value of a key that exists; a missing key is not created for it.
void RegDeleteValue(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                    const std::u16string& valueName);

// Deletes a key only when nothing is left in it: no value and no key below it.
void RegDeleteKeyIfEmpty(RegistryApi& api, RegKey root, const std::u16string& keyPath);

// A REG_SZ value: the text in UTF-16LE, with one U+0000 after it.
void RegWriteString(RegistryApi& api, RegKey root, const std::u16string& keyPath,
                    const std::u16string& valueName, const std::u16string& value);

}  // namespace orvane
