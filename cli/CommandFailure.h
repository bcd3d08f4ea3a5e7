// How a command ends when it cannot do what was asked: a warning, then the failure status.
#pragma once

#include <string>

#include "cli/Commands.h"
#include "platform/MessageBoxApi.h"

namespace orvane {

// Tells the user `text` as a warning (a line on standard error) and returns kExitFailed, for the
// command's entry function to return. `title` is the box's where the window would show one.
int Fail(CommandContext& context, const std::u16string& text,
         const std::u16string& title = kApplicationTitle);

}  // namespace orvane
