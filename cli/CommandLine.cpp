// Parsing the command line and dispatching through the table of commands.
#include "cli/CommandLine.h"

#include <exception>

#include "BuildSettings.h"
#include "cli/CommandFailure.h"
#include "platform/ProcessControl.h"
#include "store/StoredSettings.h"

namespace orvane {

namespace {

// Shown both in the overview and in the import command's own help, so the warning reads the same
// in each.
constexpr char16_t kCsvWarning[] =
    u"A CSV file holds its passwords in the clear: delete it once the import is done.\n";

// Exact, case-sensitive match by name, first in table order; "help" is not in the table and is
// handled by RunCommandLine before any lookup.
const CommandSpec* FindCommand(const std::u16string& name) {
    for (const CommandSpec* command : Commands()) {
        if (command->name == name) return command;
    }
    return nullptr;
}

// For programName orvane-config and the add command this gives "Usage: orvane-config add LOGIN"
// and a line end; a command with no arguments gets no trailing space.
std::u16string UsageLine(const CommandServices& services, const CommandSpec& command) {
    // Appended piece by piece: GCC 12 warns, wrongly, about a literal + a temporary string.
    std::u16string line = u"Usage: ";
    line += services.programName;
    line += u' ';
    line += command.name;
    if (!command.arguments.empty()) {
        line += u' ';
        line += command.arguments;
    }
    line += u'\n';
    return line;
}

int Overview(CommandServices& services) {
    const std::u16string& program = services.programName;
    std::u16string text = u"Usage: ";
    text += program;
    text +=
        u" [COMMAND [ARGUMENTS]]\nWithout a command, opens the Orvane Config window.\n\n"
        u"Commands:\n";
    for (const CommandSpec* command : Commands()) {
        std::u16string left(command->name);
        if (!command->arguments.empty()) {
            left += u' ';
            left += command->arguments;
        }
        // Pads the name and arguments to 24 so that summaries line up at column 27 (two spaces,
        // 24, one space): "add LOGIN" is 9 long and gets 15 spaces. A longer left part is not cut,
        // so its summary just starts one space after it.
        if (left.size() < 24) left.resize(24, u' ');
        text += u"  ";
        text += left;
        text += u' ';
        text += command->summary;
        text += u'\n';
    }
    // Written by hand because help is not in Commands(); its 14 characters plus 11 spaces put its
    // summary on the same column.
    text +=
        u"  help [COMMAND]           Shows this help, or a command's own.\n"
        u"\nOptions:\n"
        u"  --help                   Shows this help (after a command: that command's).\n"
        u"  --version                Shows the version.\n\n";
    text += kCsvWarning;
    text += u"\n";
    text += services.storePlace;
    text +=
        u"\nExit status: 0 done; 1 the work failed (a check, the store, a file); 2 the "
        u"command line was not understood.\n\nExamples:\n";
    for (const char16_t* example : {u" list\n", u" add alice\n", u" import accounts.csv\n"}) {
        text += u"  ";
        text += program;
        text += example;
    }
    services.console.WriteOut(text);
    return kExitDone;
}

int CommandHelp(CommandServices& services, const CommandSpec& command) {
    std::u16string text = UsageLine(services, command) + std::u16string(command.details);
    // Compared by address, so only the import command's help gets the CSV warning.
    if (&command == &kImportCommand) text += kCsvWarning;
    services.console.WriteOut(text);
    return kExitDone;
}

int UsageFault(CommandServices& services, const std::u16string& what) {
    services.console.WriteError(services.programName + u": " + what + u"\nTry '" +
                                services.programName + u" --help' for more information.\n");
    return kExitUsage;
}

}  // namespace

int RunCommandLine(const std::vector<std::u16string>& arguments, CommandServices& services) {
    if (arguments.empty()) return UsageFault(services, u"a command is missing.");
    const std::u16string& first = arguments[0];
    // "help" with nothing after it is the overview; with more it goes to the branch below, which
    // relies on arguments[1] existing.
    if (first == u"--help" || first == u"-h" || (first == u"help" && arguments.size() == 1)) {
        if (arguments.size() > 1) return UsageFault(services, u"--help takes nothing after it.");
        return Overview(services);
    }
    if (first == u"--version") {
        if (arguments.size() > 1) return UsageFault(services, u"--version takes nothing after it.");
        services.console.WriteOut(services.programName + u" " +
                                  std::u16string(build_settings::kVersion) + u"\n");
        return kExitDone;
    }
    if (first == u"help") {
        const CommandSpec* command = FindCommand(arguments[1]);
        if (command == nullptr) {
            return UsageFault(services, u"no help for '" + arguments[1] + u"': unknown command.");
        }
        if (arguments.size() > 2) {
            return UsageFault(
                services, u"'help' takes one command; it does not take '" + arguments[2] + u"'.");
        }
        return CommandHelp(services, *command);
    }
    // Any other leading dash before a command is an unknown option; an empty first argument skips
    // this and fails as an unknown command.
    if (!first.empty() && first[0] == u'-') {
        return UsageFault(services, u"unknown option '" + first + u"'.");
    }
    const CommandSpec* command = FindCommand(first);
    if (command == nullptr) return UsageFault(services, u"unknown command '" + first + u"'.");

    ConsoleMessages messages(services.console);
    CommandContext context{services, messages, {}, false};
    bool optionsEnded = false;
    // "--" ends option parsing: after it "--help", "--replace", "-x" and a second "--" are all
    // operands. A lone "-" is always an operand, and --replace on a command that does not accept
    // it is refused as an unknown option.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == u"--help" || argument == u"-h")) {
            return CommandHelp(services, *command);
        } else if (!optionsEnded && argument == u"--replace" && command->acceptsReplace) {
            context.replace = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == u'-') {
            return UsageFault(services, u"'" + first + u"' has no option '" + argument + u"'.");
        } else {
            context.operands.push_back(argument);
        }
    }
    // The count must match exactly: add with no operand says "'add' needs LOGIN.", and with two it
    // names the first extra one, operands[1].
    if (context.operands.size() < command->operands) {
        return UsageFault(services,
                          u"'" + first + u"' needs " + std::u16string(command->arguments) + u".");
    }
    if (context.operands.size() > command->operands) {
        return UsageFault(services, u"'" + first + u"' does not take '" +
                                        context.operands[command->operands] + u"'.");
    }
    // Only commands whose spec sets remindsOfSkypeSignIn let the first-run notice through; for the
    // rest ConsoleMessages drops a message of exactly that text.
    if (!command->remindsOfSkypeSignIn) messages.PassOver(kFirstRunNotice);
    // Whatever a command meets, it ends with a status of its own, never by an abort.
    try {
        return command->run(context);
    } catch (const std::exception&) {
        return Fail(context, u"The command stopped on an unexpected error. Nothing more was done.");
    }
}

// A function-local static array, built once; its order is the overview's listing order.
std::span<const CommandSpec* const> Commands() {
    static const CommandSpec* const kAll[] = {&kListCommand, &kAddCommand, &kRemoveCommand,
                                              &kImportCommand, &kExportCommand};
    return kAll;
}

}  // namespace orvane
