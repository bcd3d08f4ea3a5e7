// The command line of Orvane_Config.com: the registry and the Win32 files.
#include "cli/CommandProgram.h"

#include <vector>

#include "cli/CommandLine.h"
#include "cli/windows/ConsoleWindow.h"
#include "export/PlatformFileSystem.h"
#include "platform/PlatformRegistry.h"

namespace orvane {

int RunCommandProgram(std::vector<std::u16string> arguments) {
    ConsoleWindow console;
    CommandServices services{
        console, [] { return OpenPlatformRegistry(); },
        [](MessageBoxApi&) { return OpenPlatformFileSystem(); }, u"Orvane_Config",
        u"The accounts are kept in the registry, under "
        u"HKEY_CURRENT_USER\\Software\\Orvane, where Orvane.exe reads them.\n"};
    return RunCommandLine(arguments, services);
}

}  // namespace orvane
