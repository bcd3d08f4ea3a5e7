// The command line of Orvane_Config.com: the registry and the Win32 files.
#include "cli/CommandProgram.h"

#include <memory>
#include <vector>

#include "cli/CommandConsole.h"
#include "cli/CommandLine.h"
#include "export/PlatformFileSystem.h"
#include "platform/PlatformRegistry.h"

namespace orvane {

int RunCommandProgram(std::vector<std::u16string> arguments) {
    const std::unique_ptr<CommandConsole> console = OpenPlatformConsole();
    // The file-system opener ignores the messages it is handed, and the help text names the
    // registry key instead of a file.
    CommandServices services{
        *console, [] { return OpenPlatformRegistry(); },
        [](MessageBoxApi&) { return OpenPlatformFileSystem(); }, u"Orvane_Config",
        u"The accounts are kept in the registry, under "
        u"HKEY_CURRENT_USER\\Software\\Orvane, where Orvane.exe reads them.\n"};
    // `services` holds a reference to the console, which lives until RunCommandLine returns.
    return RunCommandLine(arguments, services);
}

}  // namespace orvane
