// The Linux program from the toolkit on.
#include "app/qt/QtProgram.h"

#include <QGuiApplication>

#include "BuildSettings.h"
#include "app/FormDescription.h"
#include "app/Services.h"
#include "app/frmMain.h"
#include "app/qt/QtShellFeedback.h"
#include "export/PlatformFileSystem.h"
#include "platform/PlatformRegistry.h"

namespace orvane {

int RunOrvaneConfig(QtToolkit& toolkit) {
    const std::unique_ptr<RegistryApi> registry = OpenPlatformRegistry();
    // Copies on Linux show their progress and failures in Qt windows, as the shell does on Windows.
    QtShellFeedback feedback([&toolkit] { return toolkit.ActiveWindow(); });
    PlatformFileSystemOptions options;
    options.feedback = &feedback;
    const std::unique_ptr<FileSystemApi> files = OpenPlatformFileSystem(options);
    frmMain main(Services{toolkit, *registry, *files});
    return toolkit.RunMainForm(frmMainDescription(), main);
}

void SetApplicationIdentity() {
    QGuiApplication::setApplicationName(QStringLiteral("orvane-config"));
    QGuiApplication::setApplicationVersion(QString::fromStdU16String(build_settings::kVersion));
    // Matches the installed desktop entry, so the desktop shows its icon for our windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane-config"));
}

}  // namespace orvane
