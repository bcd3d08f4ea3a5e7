// What the user is told when the registry refuses the program's settings.
#pragma once

#include <string>

#include "platform/RegistryApi.h"

namespace orvane {

// The registry's own name of a root, such as HKEY_CURRENT_USER.
std::u16string RootName(RegKey root);

// The system's text for a registry status (FormatMessage), without its line end.
std::u16string SystemErrorText(RegStatus status);

// Names the key and gives the system's text for the status; says to check the rights on the key.
std::u16string RegistryFailureAdvice(const RegFailure& failure);

// The registry holds no file that another program could have put in the store's place, so its
// CheckUserStore never reports one and a start never shows this; it is the file store's warning
// without a way to name another file.
std::u16string RegistryForeignStoreAdvice(const std::u16string& file);

}  // namespace orvane
