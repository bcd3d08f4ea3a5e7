// Forwards every call to a real registry, counting the keys asked for and those left open.
#pragma once

#include "platform/RegistryApi.h"

namespace orvane::testing {

class CountingRegistry final : public RegistryApi {
  public:
    explicit CountingRegistry(RegistryApi& real) : real_(real) {}

    // OpenKey and CreateKey calls, whatever they answered.
    int opened = 0;
    // Keys handed out and not closed yet.
    int OpenKeys() const { return open_; }

    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override {
        const RegStatus status = real_.OpenKey(root, path, key);
        Count(key);
        return status;
    }
    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        const RegStatus status = real_.CreateKey(root, path, key);
        Count(key);
        return status;
    }
    RegStatus QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                         std::uint8_t* data, std::uint32_t& size) override {
        return real_.QueryValue(key, name, type, data, size);
    }
    RegStatus SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size) override {
        return real_.SetValue(key, name, type, data, size);
    }
    void CloseKey(RegKey key) override {
        if (key != kNoKey) --open_;
        real_.CloseKey(key);
    }
    RegStatus DeleteKey(RegKey root, const std::u16string& path) override {
        return real_.DeleteKey(root, path);
    }
    StoreCheck CheckUserStore() override { return real_.CheckUserStore(); }
    bool SetAsideUserStore() override { return real_.SetAsideUserStore(); }

  private:
    void Count(RegKey key) {
        ++opened;
        if (key != kNoKey) ++open_;
    }

    RegistryApi& real_;
    int open_ = 0;
};

}  // namespace orvane::testing
