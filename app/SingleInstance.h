// Whether a start goes on: only the first copy on a store opens its window.
#pragma once

#include "platform/InstanceGuard.h"
#include "platform/MessageBoxApi.h"

namespace orvane {

inline constexpr char16_t kAlreadyOpenMessage[] = u"Orvane Config is already open.";

// Claims the store for this copy; true when it is the only one and its start goes on. False
// when another copy has it: that copy was brought to the front or, where it could not be
// reached, the user was told that it is open. The caller then ends, having read and written
// nothing.
bool StartsAsOnlyCopy(InstanceGuard& guard, MessageBoxApi& messages);

}  // namespace orvane
