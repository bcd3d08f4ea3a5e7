// Load, change and save, for the commands that change one account.
#include "cli/AccountChange.h"

#include "cli/CommandFailure.h"
#include "platform/ProcessControl.h"
#include "store/StoreSession.h"

namespace orvane {

int ChangeSavedAccounts(CommandContext& context, const std::function<std::u16string()>& change) {
    const std::unique_ptr<RegistryApi> store = context.services.openStore();
    StoreSession session(*store, context.messages, StoreHold::OneTransaction);
    if (session.Load() != LoadOutcome::Loaded) return kExitFailed;
    if (const std::u16string fault = change(); !fault.empty()) return Fail(context, fault);
    return session.Save() == SaveOutcome::Saved ? kExitDone : kExitFailed;
}

}  // namespace orvane
