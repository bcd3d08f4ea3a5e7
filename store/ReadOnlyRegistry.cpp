// Reads through to the store, writes kept in memory.
#include "store/ReadOnlyRegistry.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// Lowercases only ASCII A to Z and leaves every other unit as it is, so "Software\Orvane" and
// "SOFTWARE\orvane" give the same map key. Key paths and value names both pass through it before
// any lookup here.
std::u16string Folded(std::u16string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    });
    return text;
}

}  // namespace

// Closes the store handle behind every key still open here, then ends the read transaction only if
// BeginReading began it.
ReadOnlyRegistry::~ReadOnlyRegistry() {
    for (const auto& [handle, opened] : keys_) real_.CloseKey(opened.real);
    if (reading_) real_.EndReadTransaction();
}

// A failed begin leaves reading_ false, so a later call tries again; once it has begun, further
// calls do not touch the store.
bool ReadOnlyRegistry::BeginReading() {
    if (!reading_) reading_ = real_.BeginReadTransaction() == kRegOk;
    return reading_;
}

RegStatus ReadOnlyRegistry::Open(RegKey root, const std::u16string& path, bool create,
                                 RegKey& key) {
    // Cleared first, so that every failure returns with no handle.
    key = kNoKey;
    const KeyName name{root, Folded(path)};
    const bool deleted = deletedKeys_.count(name) != 0;
    if (deleted && !create) return kRegNotFound;
    // A key deleted here and made again starts empty: what the store holds in it is gone.
    if (deleted) {
        deletedKeys_.erase(name);
        madeKeys_.insert(name);
    }
    RegKey real = kNoKey;
    // A key deleted here is not looked up in the store, so none of the store's values show through
    // it; real stays kNoKey.
    const RegStatus status = deleted ? kRegNotFound : real_.OpenKey(root, path, real);
    if (status != kRegOk) {
        // A key not there is made here; one the store could not say about stays a failure.
        if (status != kRegNotFound || !(create || madeKeys_.count(name) != 0)) return status;
        // Only CreateKey records the key as made. An OpenKey of a key made earlier reaches this
        // point through madeKeys_ and opens it with no real handle.
        if (create) madeKeys_.insert(name);
    }
    // Handles are this object's own numbers: the loop skips kNoKey, the two root handles and any
    // number still open.
    do {
        ++lastKey_;
    } while (lastKey_ == kNoKey || lastKey_ == kCurrentUser || lastKey_ == kLocalMachine ||
             keys_.count(lastKey_) != 0);
    // writable is `create`, so only handles from CreateKey accept SetValue and DeleteValue.
    keys_.emplace(lastKey_, OpenedKey{name, real, create});
    key = lastKey_;
    return kRegOk;
}

RegStatus ReadOnlyRegistry::QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                                       std::uint8_t* data, std::uint32_t& size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) return kRegInvalidHandle;
    const auto& [root, path] = opened->second.name;
    // An entry for this key and folded name overrides the store, whether it holds a value or a
    // deletion.
    const auto written = values_.find({root, path, Folded(name)});
    if (written == values_.end()) {
        if (opened->second.real == kNoKey) return kRegNotFound;
        return real_.QueryValue(opened->second.real, name, type, data, size);
    }
    if (!written->second) return kRegNotFound;
    const RegValue& value = *written->second;
    type = value.type;
    const auto length = static_cast<std::uint32_t>(value.data.size());
    // With no buffer, only the size is reported. With a buffer that is too small, size becomes the
    // needed length and kRegMoreData comes back: a 6-byte value with size 4 gives size 6.
    if (data != nullptr) {
        if (size < length) {
            size = length;
            return kRegMoreData;
        }
        if (length > 0) std::memcpy(data, value.data.data(), length);
    }
    size = length;
    return kRegOk;
}

RegStatus ReadOnlyRegistry::SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                                     const std::uint8_t* data, std::uint32_t size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) return kRegInvalidHandle;
    if (!opened->second.writable) return kRegAccessDenied;
    const auto& [root, path] = opened->second.name;
    // The bytes are copied into the entry, replacing any earlier write or deletion of that name.
    values_[{root, path, Folded(name)}] = RegValue{type, Bytes(data, data + size)};
    return kRegOk;
}

RegStatus ReadOnlyRegistry::DeleteValue(RegKey key, const std::u16string& name) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) return kRegInvalidHandle;
    if (!opened->second.writable) return kRegAccessDenied;
    const auto& [root, path] = opened->second.name;
    // operator[] makes the entry when it is absent, so the deletion is recorded even when there
    // was nothing to delete; the result then still says kRegNotFound.
    std::optional<RegValue>& value = values_[{root, path, Folded(name)}];
    const bool there = value.has_value() || StoreHolds(opened->second, name);
    value.reset();
    return there ? kRegOk : kRegNotFound;
}

bool ReadOnlyRegistry::StoreHolds(const OpenedKey& key, const std::u16string& name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // A size-only query: the null buffer makes the store report the length without copying.
    return key.real != kNoKey && real_.QueryValue(key.real, name, type, nullptr, size) == kRegOk;
}

// The store's counts, with the values written or deleted here taken into account.
RegStatus ReadOnlyRegistry::QueryKeyCounts(RegKey key, std::uint32_t& subkeys,
                                           std::uint32_t& values) {
    // Zeroed first, so a failure leaves no stale counts. Subkeys come from the store only; keys
    // made here are not counted.
    subkeys = values = 0;
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) return kRegInvalidHandle;
    if (opened->second.real != kNoKey) {
        if (const RegStatus status = real_.QueryKeyCounts(opened->second.real, subkeys, values);
            status != kRegOk) {
            return status;
        }
    }
    const auto& [root, path] = opened->second.name;
    for (const auto& [where, value] : values_) {
        if (std::get<0>(where) != root || std::get<1>(where) != path) continue;
        // The name as folded finds the same value in the store, which compares names so too.
        const bool stored = StoreHolds(opened->second, std::get<2>(where));
        if (value && !stored) ++values;
        // A name deleted here that the store holds takes one off; the check against zero keeps the
        // unsigned count from wrapping.
        if (!value && stored && values > 0) --values;
    }
    return kRegOk;
}

void ReadOnlyRegistry::CloseKey(RegKey key) {
    const auto opened = keys_.find(key);
    // Handles not opened here are ignored.
    if (opened == keys_.end()) return;
    real_.CloseKey(opened->second.real);
    keys_.erase(opened);
}

// Deleting hides the key and its values from the reads that follow; keys below it are not
// looked for, as the load never reads below a key it deletes.
RegStatus ReadOnlyRegistry::DeleteKey(RegKey root, const std::u16string& path) {
    RegKey probe = kNoKey;
    // The probe answers as OpenKey would, so deleting a key that is absent both here and in the
    // store, or already deleted, returns that status and changes nothing.
    if (const RegStatus status = Open(root, path, false, probe); status != kRegOk) return status;
    CloseKey(probe);
    const KeyName name{root, Folded(path)};
    deletedKeys_.insert(name);
    madeKeys_.erase(name);
    // Every value written or deleted here under the key is dropped; the deleted mark alone now
    // hides the store's values.
    std::erase_if(values_, [&name](const auto& entry) {
        return std::get<0>(entry.first) == std::get<0>(name) &&
               std::get<1>(entry.first) == std::get<1>(name);
    });
    return kRegOk;
}

}  // namespace orvane
