// add LOGIN: one account, its password typed twice without echo, or one line of standard input.
#include <variant>

#include "cli/AccountChange.h"
#include "cli/CommandFailure.h"
#include "cli/Commands.h"
#include "platform/ProcessControl.h"
#include "store/AccountRules.h"
#include "store/AccountTable.h"

namespace orvane {

namespace {

struct Passwords {
    std::u16string password, retyped;
};

// Why no password was read: input that ended, or a line in no encoding the console knows.
std::u16string NothingRead(const InputLine& line) {
    return line.outcome == InputLine::Outcome::NotText
               ? u"No password was read: the line is not UTF-8 text."
               : u"No password was read: standard input ended.";
}

// Never from an argument or the environment, where other users' tools could see it.
std::variant<Passwords, std::u16string> ReadPasswords(CommandConsole& console) {
    if (!console.InputIsTerminal()) {
        InputLine line = console.ReadInputLine();
        if (line.outcome != InputLine::Outcome::Read) return NothingRead(line);
        return Passwords{line.text, line.text};
    }
    InputLine password = console.ReadHiddenLine(u"Password: ");
    if (password.outcome != InputLine::Outcome::Read) return NothingRead(password);
    InputLine retyped = console.ReadHiddenLine(u"Retype Password: ");
    if (retyped.outcome != InputLine::Outcome::Read) return NothingRead(retyped);
    return Passwords{std::move(password.text), std::move(retyped.text)};
}

int RunAdd(CommandContext& context) {
    const std::u16string login = TrimSpaces(context.operands[0]);
    // Checked before the password is asked for: nothing to type in vain.
    if (login.empty()) return Fail(context, kLoginMissing);
    auto read = ReadPasswords(context.services.console);
    if (const auto* nothing = std::get_if<std::u16string>(&read)) return Fail(context, *nothing);
    Passwords* typed = &std::get<Passwords>(read);
    if (const std::u16string fault = StorableAccountFault(login, typed->password, typed->retyped);
        !fault.empty()) {
        return Fail(context, fault);
    }

    // The store is opened only now: no lock is held while the password is typed.
    return ChangeSavedAccounts(context, [&login, typed] {
        std::u16string fault = SavedLoginFault(login);
        if (fault.empty()) AppendAccount(login, std::move(typed->password));
        return fault;
    });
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
    &RunAdd,
    true};

}  // namespace orvane
