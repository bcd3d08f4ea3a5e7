// remove LOGIN: the account whose login matches, letter case ignored.
#include "cli/AccountChange.h"
#include "cli/CommandFailure.h"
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
    return ChangeSavedAccounts(context, [&login]() -> std::u16string {
        if (FindAccount(login) == -1) {
            return u"No account " + login + u" is saved. Nothing was removed.";
        }
        DeleteAccount(login);
        return {};
    });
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
