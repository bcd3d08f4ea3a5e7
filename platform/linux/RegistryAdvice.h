// What the user is told when the SQLite store refuses the program's settings, or its place holds
// another program's file.
#pragma once

#include <string>

#include "platform/RegistryApi.h"

namespace orvane {

// Names the store's `file` (empty when the root has none) and says what may help: a file the user
// may not open or change, a busy one, a full disk, ...
std::u16string StoreFailureAdvice(const std::u16string& file, const RegFailure& failure);

// Says that `file`, at the user's store's place, is another program's, and names the variable
// that points the program at another file.
std::u16string ForeignStoreAdvice(const std::u16string& file);

}  // namespace orvane
