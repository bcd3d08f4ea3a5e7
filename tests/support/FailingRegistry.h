// Forwards every call to a real registry, except that chosen keys or values fail with a chosen
// status, as the Windows registry does where the user lacks the rights (which Wine does not
// enforce, so a test cannot get them from the real thing). Such a failure is reported as the last
// one, and the real registry gives its advice.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ForwardingRegistry.h"

namespace orvane::testing {

struct RegistryFault {
    RegKey root;
    std::u16string path;
    std::u16string value;  // empty: opening or creating the key fails
    RegStatus status = kRegAccessDenied;
    bool onWrite = false;  // the value's writes fail, its reads work
};

class FailingRegistry final : public ForwardingRegistry {
  public:
    FailingRegistry(RegistryApi& real, std::vector<RegistryFault> faults)
        : ForwardingRegistry(real), faults_(std::move(faults)) {}

    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return OpenOrCreate(root, path, key, false);
    }
    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        return OpenOrCreate(root, path, key, true);
    }
    RegStatus QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                         std::uint8_t* data, std::uint32_t& size) override {
        if (const RegistryFault* fault = FindFor(key, name, false)) {
            return Injected(opened_[key], fault->status, false);
        }
        return Forwarded(ForwardingRegistry::QueryValue(key, name, type, data, size));
    }
    RegStatus SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size) override {
        if (const RegistryFault* fault = FindFor(key, name, true)) {
            return Injected(opened_[key], fault->status, true);
        }
        return Forwarded(ForwardingRegistry::SetValue(key, name, type, data, size));
    }
    RegStatus DeleteKey(RegKey root, const std::u16string& path) override {
        return Forwarded(ForwardingRegistry::DeleteKey(root, path));
    }
    RegFailure LastFailure() const override {
        return injected_ ? *injected_ : ForwardingRegistry::LastFailure();
    }
    void CloseKey(RegKey key) override {
        opened_.erase(key);
        ForwardingRegistry::CloseKey(key);
    }

  private:
    struct Place {
        RegKey root;
        std::u16string path;
    };

    RegStatus OpenOrCreate(RegKey root, const std::u16string& path, RegKey& key, bool create) {
        if (const RegistryFault* fault = Find(root, path, u"", create)) {
            key = kNoKey;
            return Injected(Place{root, path}, fault->status, create);
        }
        const RegStatus status = create ? ForwardingRegistry::CreateKey(root, path, key)
                                        : ForwardingRegistry::OpenKey(root, path, key);
        if (key != kNoKey) opened_[key] = Place{root, path};
        return Forwarded(status);
    }
    RegStatus Injected(const Place& place, RegStatus status, bool writing) {
        injected_ = RegFailure{place.root, place.path, status, writing};
        return status;
    }
    // A later failure of the real registry is the last one.
    RegStatus Forwarded(RegStatus status) {
        if (status != kRegOk && status != kRegNotFound && status != kRegMoreData) {
            injected_.reset();
        }
        return status;
    }
    const RegistryFault* Find(RegKey root, const std::u16string& path, const std::u16string& value,
                              bool write) const {
        for (const RegistryFault& fault : faults_) {
            // A key that cannot be opened cannot be created either.
            const bool applies = value.empty() ? !fault.onWrite || write : fault.onWrite == write;
            if (fault.root == root && fault.path == path && fault.value == value && applies) {
                return &fault;
            }
        }
        return nullptr;
    }
    const RegistryFault* FindFor(RegKey key, const std::u16string& name, bool write) const {
        const auto place = opened_.find(key);
        if (place == opened_.end() || name.empty()) return nullptr;
        return Find(place->second.root, place->second.path, name, write);
    }

    std::vector<RegistryFault> faults_;
    std::map<RegKey, Place> opened_;
    std::optional<RegFailure> injected_;
};

}  // namespace orvane::testing
