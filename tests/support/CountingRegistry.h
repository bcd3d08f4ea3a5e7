// Forwards every call to a real registry, counting the keys asked for and those left open.
#pragma once

#include "platform/ForwardingRegistry.h"

namespace orvane::testing {

class CountingRegistry final : public ForwardingRegistry {
  public:
    using ForwardingRegistry::ForwardingRegistry;

    // OpenKey and CreateKey calls, whatever they answered.
    int opened = 0;
    // Keys handed out and not closed yet.
    int OpenKeys() const { return open_; }

    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override {
        const RegStatus status = ForwardingRegistry::OpenKey(root, path, key);
        Count(key);
        return status;
    }
    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        const RegStatus status = ForwardingRegistry::CreateKey(root, path, key);
        Count(key);
        return status;
    }
    void CloseKey(RegKey key) override {
        if (key != kNoKey) --open_;
        ForwardingRegistry::CloseKey(key);
    }

  private:
    void Count(RegKey key) {
        ++opened;
        if (key != kNoKey) ++open_;
    }

    int open_ = 0;
};

}  // namespace orvane::testing
