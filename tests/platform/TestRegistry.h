// The platform's real registry for one test case, and a pass-through that counts open keys.
#pragma once

#include <memory>
#include <string>

#include "platform/RegistryApi.h"

namespace orvane::test {

// Linux: a fresh pair of store files in a temporary folder, named through the environment.
// Windows: the registry itself. Either way the case works under KeyPath() of both roots, and
// everything there is removed before and after it.
class TestRegistry {
  public:
    explicit TestRegistry(const std::string& caseName);
    ~TestRegistry();
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    RegistryApi& api() { return *api_; }
    // Software\OrvaneRegistryTest\<case>
    const std::u16string& KeyPath() const { return keyPath_; }

  private:
    std::u16string keyPath_;
    std::string folder_;
    std::unique_ptr<RegistryApi> api_;
};

// Forwards every call to a real registry, counting keys opened and not yet closed.
class KeyCounter final : public RegistryApi {
  public:
    explicit KeyCounter(RegistryApi& real) : real_(real) {}

    int OpenKeys() const { return open_; }

    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override {
        const RegStatus status = real_.OpenKey(root, path, key);
        open_ += key != kNoKey ? 1 : 0;
        return status;
    }
    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        const RegStatus status = real_.CreateKey(root, path, key);
        open_ += key != kNoKey ? 1 : 0;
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
        open_ -= key != kNoKey ? 1 : 0;
        real_.CloseKey(key);
    }
    RegStatus DeleteKey(RegKey root, const std::u16string& path) override {
        return real_.DeleteKey(root, path);
    }

  private:
    RegistryApi& real_;
    int open_ = 0;
};

// Software\OrvaneRegistryTest\<case>, with every character of the case's name that is not an
// ASCII letter, digit or '_' replaced by '_'.
inline std::u16string TestKeyPath(const std::string& caseName) {
    std::u16string path = u"Software\\OrvaneRegistryTest\\";
    for (const char c : caseName) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        path.push_back(plain ? static_cast<char16_t>(c) : u'_');
    }
    return path;
}

}  // namespace orvane::test
