// add LOGIN: one account, its password typed twice without echo, or one line of standard input.
#include "app/frmLogin.h"
#include "cli/AccountRules.h"
#include "cli/CommandFailure.h"
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "platform/ProcessControl.h"
#include "store/AccountTable.h"

namespace orvane {

namespace {

struct Passwords {
    std::u16string password, retyped;
};

// Never from an argument or the environment, where other users' tools could see it.
std::optional<Passwords> ReadPasswords(CommandConsole& console) {
    if (!console.InputIsTerminal()) {
        std::optional<std::u16string> line = console.ReadInputLine();
        if (!line) return std::nullopt;
        return Passwords{*line, *line};
    }
    std::optional<std::u16string> password = console.ReadHiddenLine(u"Password: ");
    if (!password) return std::nullopt;
    std::optional<std::u16string> retyped = console.ReadHiddenLine(u"Retype Password: ");
    if (!retyped) return std::nullopt;
    return Passwords{std::move(*password), std::move(*retyped)};
}

int RunAdd(CommandContext& context) {
    const std::u16string login = TrimSpaces(context.operands[0]);
    // Checked before the password is asked for: nothing to type in vain.
    if (login.empty()) return Fail(context, kLoginMissing);
    std::optional<Passwords> typed = ReadPasswords(context.services.console);
    if (!typed) return Fail(context, u"No password was read: standard input ended.");
    if (const std::u16string fault = NewAccountFault(login, typed->password, typed->retyped);
        !fault.empty()) {
        return Fail(context, fault);
    }

    // The store is opened only now: no lock is held while the password is typed.
    const std::unique_ptr<RegistryApi> store = context.services.openStore();
    CommandSession session(*store, context.messages);
    if (!session.Load()) return kExitFailed;
    if (FindAccount(login) != -1) return Fail(context, AlreadySavedText(login));
    AppendAccount(login, std::move(typed->password));
    return session.Save() ? kExitDone : kExitFailed;
}

}  // namespace

const CommandSpec kAddCommand{
    u"add",
    u"LOGIN",
    u"Saves an account; asks for its password.",
    u"Saves an account for LOGIN (spaces around it are dropped). On a terminal the password is "
    u"asked for twice and not shown; otherwise it is the first line of standard input. It is "
    u"never taken from the command line or the environment.\n"
    u"The account dialog's rules apply: a login, a password that is not only spaces, and no "
    u"account of the same login (letter case ignored) saved already.\n",
    1,
    false,
    &RunAdd};

}  // namespace orvane
