// export DIR [--replace]: the USB folder, as the window's export makes it, without questions.
#include "cli/CommandFailure.h"
#include "cli/Commands.h"
#include "export/PathSeparator.h"
#include "export/mdlmisc2.h"
#include "platform/ProcessControl.h"
#include "store/StoreSession.h"

namespace orvane {

namespace {

int RunExport(CommandContext& context) {
    const std::u16string base = context.services.console.AbsolutePath(context.operands[0]);
    const std::unique_ptr<RegistryApi> store = context.services.openStore();
    {
        // The store is free again before the copies start, which may take long. Only read: a
        // store that may not be written exports all the same.
        StoreSession session(*store, context.messages, StoreHold::ReadOnly);
        if (session.Load() != LoadOutcome::Loaded) return kExitFailed;
        context.messages.TakeTrouble();
    }
    const std::unique_ptr<FileSystemApi> files = context.services.openFiles(context.messages);
    if (files->ProbeFolder(base) != FolderAccess::Writable) {
        return Fail(context, base + u" is not a folder that can be written. Nothing was exported.",
                    kExportTitle);
    }
    // The export adds the separator itself: a root (/, E:\) loses its own.
    std::u16string parent = base;
    if (!parent.empty() && (parent.back() == u'/' || parent.back() == u'\\')) parent.pop_back();
    const std::u16string folder = parent + kPathSeparator + kExportFolderName;
    if (ExportToUsbIn(*files, *store, context.messages, parent, context.replace) ==
        ExportOutcome::AlreadyThere) {
        return Fail(context,
                    folder + u" is there already. Give --replace to delete it and export again.",
                    kExportTitle);
    }
    return context.messages.TakeTrouble() ? kExitFailed : kExitDone;
}

}  // namespace

const CommandSpec kExportCommand{
    u"export",
    u"DIR [--replace]",
    u"Makes DIR/Orvane-USB for a USB stick.",
    u"Makes the folder Orvane-USB in DIR, as the window's USB Export does: the launcher, Skype, "
    u"Skype's shared settings, the accounts' profile folders and orvane.usb. Asks nothing: an "
    u"Orvane-USB already in DIR is a fault unless --replace is given, which deletes it first. "
    u"Whatever could not be copied is named on standard error and the exit status is 1; the "
    u"folder is made all the same.\n",
    1,
    true,
    &RunExport,
    false};

}  // namespace orvane
