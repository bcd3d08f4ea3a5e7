// The registry of the platform the program is built for.
#pragma once

#include <memory>

#include "platform/RegistryApi.h"

namespace orvane {

// Windows: the system registry. Linux: the SQLite store described in docs/linux-store.md, its
// files found once, here, from the environment. Never fails: a store that cannot be reached
// makes its reads return their defaults and its writes do nothing.
std::unique_ptr<RegistryApi> OpenPlatformRegistry();

}  // namespace orvane
