#include "export/windows/TreeRemoval.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "export/windows/LinkInspection.h"
#include "export/windows/PathParts.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

bool DeleteByHandle(const Entry& entry) {
    if ((entry.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes =
            (entry.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) | FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(entry.handle.get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(entry.handle.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Removes the entry `name` of a folder (resolved to `folderFinal`, when known), seen at `shown`
// and opened at `extended`; `linkMark` when its listing marked it as a link.
bool Remove(OperationReport& report, const std::u16string& shown, const std::u16string& extended,
            const std::optional<std::u16string>& folderFinal, const std::u16string& name,
            bool linkMark) {
    // Looked at first with a handle that keeps the folder listable: Wine refuses to list a
    // folder that is open for deletion.
    std::optional<Entry> entry = Inspect(extended, folderFinal, name, 0);
    // Wine lists a link that loops or points nowhere, and cannot open it.
    if (!entry) return linkMark ? report.LeaveLink(shown) : report.Fail(shown, GetLastError());
    const bool link = entry->link || linkMark;
    // Removing the link itself is only possible where the handle is the link.
    if (link && !entry->linkItself) return report.LeaveLink(shown);
    if (!link && entry->folder()) {
        const std::optional<std::vector<Listed>> names = List(extended);
        if (!names) return report.Fail(shown, GetLastError());
        bool emptied = true;
        for (const Listed& child : *names) {
            emptied &= Remove(report, Joined(shown, child.name), Joined(extended, child.name),
                              entry->finalPath, child.name, child.linkMark);
        }
        // What is left inside has been named already; the folder stays because of it.
        if (!emptied) return false;
    }
    entry.reset();
    // Opened again for deletion, and removed only if it is still what it was.
    std::optional<Entry> removable =
        Inspect(extended, folderFinal, name, DELETE | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE);
    if (!removable) return report.Fail(shown, GetLastError());
    if (removable->link != link && !(linkMark && removable->linkItself)) {
        return removable->link ? report.LeaveLink(shown)
                               : report.Fail(shown, ERROR_CANT_ACCESS_FILE);
    }
    if (link && !removable->linkItself) return report.LeaveLink(shown);
    if (!DeleteByHandle(*removable)) return report.Fail(shown, GetLastError());
    // The entry goes when its last handle closes. Wine lists no link that loops or points
    // nowhere, so a folder holding one looks empty and then stays.
    removable.reset();
    if (GetFileAttributesW(Wide(extended)) != INVALID_FILE_ATTRIBUTES) {
        return report.Fail(shown, ERROR_DIR_NOT_EMPTY);
    }
    return true;
}

}  // namespace

void RemoveTree(const std::u16string& path, OperationReport& report) {
    const std::u16string shown = WithoutTrailingSeparators(path);
    Remove(report, shown, Extended(shown), FolderFinalPath(shown), LastName(shown), false);
}

}  // namespace orvane
