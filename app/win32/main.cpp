// Orvane_Config.exe: makes the platform's services and runs the main window.
#include <windows.h>

#include "app/Services.h"
#include "app/SingleInstance.h"
#include "app/frmMain.h"
#include "app/win32/Win32Form.h"
#include "app/win32/Win32Toolkit.h"
#include "export/PlatformFileSystem.h"
#include "platform/InstanceGuard.h"
#include "platform/PlatformRegistry.h"
#include "platform/windows/ShellApartment.h"
#include "platform/windows/WideText.h"
#include "store/StoredSettings.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    orvane::win32::Win32Toolkit toolkit(instance);
    // Before the registry is read: a second copy would save over the first. The later start
    // finds the first by its main window.
    orvane::InstanceGuardOptions single;
    single.windowClass = orvane::FromWide(std::wstring(orvane::win32::kFormClassName));
    single.windowCaption = std::u16string(orvane::frmMainDescription().caption);
    const auto guard = orvane::OpenInstanceGuard(std::move(single));
    if (!orvane::StartsAsOnlyCopy(*guard, toolkit)) return 0;

    // Over many accounts their read takes a while; it goes on while the window is made.
    const auto registry = orvane::OpenPlatformRegistry();
    orvane::ReadAheadStoredAccounts(*registry);

    // The shell (the web page, the folder picker, the export's copies) wants a single-threaded
    // apartment on the window thread; entered once the window has been painted, since the
    // window needs no part of OLE.
    toolkit.RunWhenFirstIdle([] { orvane::EnterShellApartment(); });

    const auto files = orvane::OpenPlatformFileSystem();
    orvane::frmMain main(orvane::Services{toolkit, *registry, *files});
    const int exitCode = toolkit.RunMainForm(orvane::frmMainDescription(), main);

    // The shell's apartment, if the web page, the folder picker or the export entered it.
    orvane::LeaveShellApartment();
    return exitCode;
}
