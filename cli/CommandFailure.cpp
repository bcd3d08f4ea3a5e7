// A command's failure: its warning, and the status the program exits with.
#include "cli/CommandFailure.h"

#include "platform/ProcessControl.h"

namespace orvane {

int Fail(CommandContext& context, const std::u16string& text, const std::u16string& title) {
    context.messages.ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok, title);
    return kExitFailed;
}

}  // namespace orvane
