// The commands: each declares its name, arguments and help, and one entry function; the table
// (Commands) drives the dispatch, the help and the usage faults.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandConsole.h"
#include "cli/ConsoleMessages.h"
#include "export/FileSystemApi.h"
#include "platform/RegistryApi.h"

namespace orvane {

// What a platform's front end gives the commands. The store and the files are opened only by
// the commands that need them, so that the help works wherever the program starts.
struct CommandServices {
    CommandConsole& console;
    std::function<std::unique_ptr<RegistryApi>()> openStore;
    // The file system for the export; failures of its copies go to `messages`.
    std::function<std::unique_ptr<FileSystemApi>(MessageBoxApi& messages)> openFiles;
    // How the user starts the program: orvane-config, Orvane_Config.
    std::u16string programName;
    // Where the accounts are kept, as the help says it: one or more sentences, each line ended.
    std::u16string storePlace;
};

struct CommandContext {
    CommandServices& services;
    ConsoleMessages& messages;
    std::vector<std::u16string> operands;
    bool replace = false;  // --replace, for the commands that accept it
};

struct CommandSpec {
    std::u16string_view name;
    std::u16string_view arguments;  // as the usage line shows them
    std::u16string_view summary;    // one line for the overview
    std::u16string_view details;    // the command's own help, after its usage line
    std::size_t operands;
    bool acceptsReplace;
    int (*run)(CommandContext& context);  // returns the exit status
    // Whether the reminder to turn off Skype's own sign-in is shown on an empty store: only
    // where accounts are being set up.
    bool remindsOfSkypeSignIn = false;
};

extern const CommandSpec kListCommand;
extern const CommandSpec kAddCommand;
extern const CommandSpec kRemoveCommand;
extern const CommandSpec kImportCommand;
extern const CommandSpec kExportCommand;

// Every command, in the order the help lists them.
std::span<const CommandSpec* const> Commands();

}  // namespace orvane
