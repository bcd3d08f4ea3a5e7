// Forwards every call to a real registry: the base of registries that watch or change a few calls
// (a command's single transaction, the tests' counting and failing registries).
#pragma once

#include "platform/RegistryApi.h"

namespace orvane {

// Every member passes its arguments unchanged to `real_` and returns its result unchanged. A
// subclass overrides only the calls it watches or changes, and any other call reaches the real
// registry as is.
class ForwardingRegistry : public RegistryApi {
  public:
    // Only a reference is kept, so `real` must outlive this object, and it is neither owned nor
    // closed here.
    explicit ForwardingRegistry(RegistryApi& real) : real_(real) {}

    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return real_.OpenKey(root, path, key);
    }
    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return real_.CreateKey(root, path, key);
    }
    RegStatus QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                         std::uint8_t* data, std::uint32_t& size) override {
        // `type` and `size` go through by reference, so the sizes and types the real registry
        // reports reach the caller directly.
        return real_.QueryValue(key, name, type, data, size);
    }
    void ReadAhead(RegKey root, const std::u16string& path, const std::u16string& name) override {
        real_.ReadAhead(root, path, name);
    }
    RegStatus SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size) override {
        return real_.SetValue(key, name, type, data, size);
    }
    RegStatus DeleteValue(RegKey key, const std::u16string& name) override {
        return real_.DeleteValue(key, name);
    }
    RegStatus QueryKeyCounts(RegKey key, std::uint32_t& subkeys, std::uint32_t& values) override {
        return real_.QueryKeyCounts(key, subkeys, values);
    }
    void CloseKey(RegKey key) override { real_.CloseKey(key); }
    RegStatus DeleteKey(RegKey root, const std::u16string& path) override {
        return real_.DeleteKey(root, path);
    }
    StoreCheck CheckUserStore() override { return real_.CheckUserStore(); }
    bool SetAsideUserStore() override { return real_.SetAsideUserStore(); }
    // The const members call const members of `real_`, so the failure and advice texts always come
    // from the real registry.
    RegFailure LastFailure() const override { return real_.LastFailure(); }
    std::u16string FailureAdvice(const RegFailure& failure) const override {
        return real_.FailureAdvice(failure);
    }
    std::u16string ForeignStoreAdvice(const std::u16string& file) const override {
        return real_.ForeignStoreAdvice(file);
    }
    // The Begin and End pairs are forwarded one to one, and their required order is the real
    // registry's to enforce.
    RegStatus BeginWriteTransaction() override { return real_.BeginWriteTransaction(); }
    RegStatus EndWriteTransaction() override { return real_.EndWriteTransaction(); }
    RegStatus BeginWritersTurn() override { return real_.BeginWritersTurn(); }
    void EndWritersTurn() override { real_.EndWritersTurn(); }
    RegStatus BeginReadTransaction() override { return real_.BeginReadTransaction(); }
    RegStatus EndReadTransaction() override { return real_.EndReadTransaction(); }

  private:
    // Being a reference, this member makes the class non-assignable.
    RegistryApi& real_;
};

}  // namespace orvane
