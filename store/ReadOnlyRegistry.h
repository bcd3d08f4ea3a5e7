// The store as a command that only reads sees it: one read transaction, and whatever the load
// writes (the legacy move, a value set aside) kept in memory only.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "platform/ForwardingRegistry.h"
#include "platform/Registry.h"

namespace orvane {

// Reads go to the real store, inside one read transaction that BeginReading begins and that ends
// with this object. Writes never reach it: a value set, or a key created or deleted, is kept
// here, and the reads that follow see it as if it had been stored. So a command can run the
// window's load unchanged on a store that is not there (it is not created), or that may not be
// written, and leaves it as it was.
class ReadOnlyRegistry final : public ForwardingRegistry {
  public:
    explicit ReadOnlyRegistry(RegistryApi& real) : ForwardingRegistry(real), real_(real) {}
    ~ReadOnlyRegistry() override;
    ReadOnlyRegistry(const ReadOnlyRegistry&) = delete;
    ReadOnlyRegistry& operator=(const ReadOnlyRegistry&) = delete;

    // Begins the read transaction, once. False when it could not (busy past the wait, say): the
    // store's LastFailure says why.
    bool BeginReading();
    // Nothing is renamed: a damaged store is only reported.
    bool SetAsideUserStore() override { return false; }

    // Reads: from what was written here, else from the store.
    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return Open(root, path, false, key);
    }
    RegStatus QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                         std::uint8_t* data, std::uint32_t& size) override;
    RegStatus QueryKeyCounts(RegKey key, std::uint32_t& subkeys, std::uint32_t& values) override;
    void CloseKey(RegKey key) override;

    // Writes: kept here.
    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return Open(root, path, true, key);
    }
    RegStatus SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size) override;
    RegStatus DeleteValue(RegKey key, const std::u16string& name) override;
    RegStatus DeleteKey(RegKey root, const std::u16string& path) override;

    // Nothing here is ever written: a write transaction is not begun.
    RegStatus BeginWriteTransaction() override { return kRegOk; }
    RegStatus EndWriteTransaction() override { return kRegOk; }

  private:
    // A key as the names compare: root and path, ASCII letters folded.
    using KeyName = std::tuple<RegKey, std::u16string>;
    struct OpenedKey {
        KeyName name;
        RegKey real;  // kNoKey: a key that exists only here
        bool writable;
    };
    // Whether the real store holds the value `name` of an opened key.
    bool StoreHolds(const OpenedKey& key, const std::u16string& name);
    // Opens `path` in the real store for reading; a key made or deleted here answers for it.
    RegStatus Open(RegKey root, const std::u16string& path, bool create, RegKey& key);

    RegistryApi& real_;
    bool reading_ = false;
    std::map<RegKey, OpenedKey> keys_;
    RegKey lastKey_ = kNoKey;
    std::set<KeyName> madeKeys_, deletedKeys_;
    // Values written here, by key and name as they compare; nullopt for one deleted here.
    std::map<std::tuple<RegKey, std::u16string, std::u16string>, std::optional<RegValue>> values_;
};

}  // namespace orvane
