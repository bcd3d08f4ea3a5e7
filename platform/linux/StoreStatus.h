// SQLite's result codes as the registry's statuses (platform/RegistryApi.h), so that both backends
// fail alike.
#pragma once

#include "platform/RegistryApi.h"

namespace orvane {

// The status for one of SQLite's result codes; any the registry has no word for reads as a
// damaged file.
RegStatus StatusOf(int sqliteStatus);

}  // namespace orvane
