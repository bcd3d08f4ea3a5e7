// A key under HKEY_CURRENT_USER made a registry link to itself: every open of it fails, whoever
// asks and whatever the rights (Wine answers ERROR_INVALID_PARAMETER). A store key the registry
// really refuses, where the registry does not enforce rights, as Wine does not. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace orvane::testing {

class SelfLinkedKey {
  public:
    // `path` must not exist. The link is volatile: a registry saved while it is there does not
    // keep it.
    explicit SelfLinkedKey(std::wstring path);
    // Removes the link itself, never what it would name.
    ~SelfLinkedKey();
    SelfLinkedKey(const SelfLinkedKey&) = delete;
    SelfLinkedKey& operator=(const SelfLinkedKey&) = delete;

    // ERROR_SUCCESS once the link is in place, else what the registry answered.
    LSTATUS MadeStatus() const { return made_; }

    // What the registry answers to opening the key for reading, as a program would.
    LSTATUS OpenStatus() const;

  private:
    std::wstring path_;
    LSTATUS made_ = ERROR_INVALID_FUNCTION;
};

}  // namespace orvane::testing
