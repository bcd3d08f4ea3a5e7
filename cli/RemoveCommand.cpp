// remove LOGIN: the account whose login matches, letter case ignored.
#include "cli/CommandFailure.h"
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "platform/ProcessControl.h"
#include "store/AccountRules.h"
#include "store/AccountTable.h"

namespace orvane {

namespace {

int RunRemove(CommandContext& context) {
    const std::u16string login = TrimSpaces(context.operands[0]);
    // An empty key would find a deleted entry.
    if (login.empty()) return Fail(context, kLoginMissing);
    const std::unique_ptr<RegistryApi> store = context.services.openStore();
    CommandSession session(*store, context.messages);
    if (!session.Load()) return kExitFailed;
    if (FindAccount(login) == -1) {
        return Fail(context, u"No account " + login + u" is saved. Nothing was removed.");
    }
    DeleteAccount(login);
    return session.Save() ? kExitDone : kExitFailed;
}

}  // namespace

const CommandSpec kRemoveCommand{
    u"remove",
    u"LOGIN",
    u"Removes the account of LOGIN.",
    u"Removes the saved account whose login is LOGIN, letter case ignored. Fails, changing "
    u"nothing, when there is none.\n",
    1,
    false,
    &RunRemove,
    false};

}  // namespace orvane
