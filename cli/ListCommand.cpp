// list: the saved logins, one a line, in the order they are stored. Never a password.
#include "cli/Commands.h"
#include "platform/ProcessControl.h"
#include "store/AccountTable.h"
#include "store/StoreSession.h"

namespace orvane {

namespace {

int RunList(CommandContext& context) {
    const std::unique_ptr<RegistryApi> store = context.services.openStore();
    // Reading only: the store is neither locked for writing nor created.
    StoreSession session(*store, context.messages, StoreHold::ReadOnly);
    if (session.Load() != LoadOutcome::Loaded) return kExitFailed;
    std::u16string text;
    ForEachLiveAccount([&text](const AccountRecord& entry) {
        text += entry.Login;
        text += u'\n';
    });
    context.services.console.WriteOut(text);
    return kExitDone;
}

}  // namespace

const CommandSpec kListCommand{
    u"list",
    u"",
    u"Prints the saved logins, one a line.",
    u"Prints the login of every saved account, one a line, in the order they are saved. "
    u"Passwords are never printed.\n",
    0,
    false,
    &RunList,
    false};

}  // namespace orvane
