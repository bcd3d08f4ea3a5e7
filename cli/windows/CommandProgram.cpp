// The command line of Orvane_Config.com: the registry and the Win32 files.
#include "cli/CommandProgram.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "cli/CommandLine.h"
#include "cli/windows/ConsoleWindow.h"
#include "export/PlatformFileSystem.h"
#include "platform/PlatformRegistry.h"
#include "platform/windows/WideText.h"

namespace orvane {

int RunCommandProgram(int, char**) {
    // The arguments as the user typed them, not in the ANSI code page.
    std::vector<std::u16string> arguments;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) arguments.push_back(FromWide(std::wstring(wide[i])));
        LocalFree(wide);
    }
    ConsoleWindow console;
    CommandServices services{
        console, [] { return OpenPlatformRegistry(); },
        [](MessageBoxApi&) { return OpenPlatformFileSystem(); }, u"Orvane_Config",
        u"The accounts are kept in the registry, under "
        u"HKEY_CURRENT_USER\\Software\\Orvane, where Orvane.exe reads them.\n"};
    return RunCommandLine(arguments, services);
}

}  // namespace orvane
