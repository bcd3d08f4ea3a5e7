// The Linux program from the toolkit on.
#include "app/qt/QtProgram.h"

#include <QGuiApplication>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "BuildSettings.h"
#include "app/FormDescription.h"
#include "app/Services.h"
#include "app/SingleInstance.h"
#include "app/frmMain.h"
#include "app/qt/QtShellFeedback.h"
#include "export/PlatformFileSystem.h"
#include "platform/InstanceGuard.h"
#include "platform/PlatformRegistry.h"

namespace orvane {

int RunOrvaneConfig(QtToolkit& toolkit, PlatformFileSystemOptions options) {
    // Before the store is opened: a second copy on the same store would save over the first.
    InstanceGuardOptions single;
    single.bringForward = [&toolkit] { toolkit.BringToFront(); };
    const std::unique_ptr<InstanceGuard> guard = OpenInstanceGuard(std::move(single));
    if (!StartsAsOnlyCopy(*guard, toolkit)) return 0;

    const std::unique_ptr<RegistryApi> registry = OpenPlatformRegistry();
    // Copies on Linux show their progress and failures in Qt windows, as the shell does on Windows.
    QtShellFeedback feedback([&toolkit] { return toolkit.ActiveWindow(); });
    options.feedback = &feedback;
    const std::unique_ptr<FileSystemApi> files = OpenPlatformFileSystem(options);
    frmMain main(Services{toolkit, *registry, *files});
    return toolkit.RunMainForm(frmMainDescription(), main);
}

void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
    // A start over many accounts passes the stored data through a handful of buffers of a
    // megabyte or more, one after the other: the store's pages, the stored value, its decrypted
    // copies, the account text. glibc would map each of them afresh and unmap it when freed, so
    // every page of the next one is faulted in and cleared again, which cost more than the
    // decryption itself. Kept in the heap, one buffer's pages serve the next: blocks of up to
    // 32 MiB come from the heap, and up to 64 MiB freed at its top stay there. Measured with
    // bench/qt (docs/performance-startup.md): 100,000 accounts show 20 to 35 ms sooner (median
    // 270 against 289 to 303 ms), 10,000 some 10 to 17 ms sooner, and a start at 10,000 takes
    // 2,725 page faults instead of 3,669; the refill of the list gains nothing.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void SetApplicationIdentity() {
    QGuiApplication::setApplicationName(QStringLiteral("orvane-config"));
    QGuiApplication::setApplicationVersion(QString::fromStdU16String(build_settings::kVersion));
    // Matches the installed desktop entry, so the desktop shows its icon for our windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane-config"));
}

}  // namespace orvane
