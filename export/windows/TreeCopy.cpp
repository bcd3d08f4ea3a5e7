/*
 * Copies a file or a folder tree while keeping links from steering the copy at either end.
 * CopyTree opens the source with links on its path followed, then works out the destination folder
 * and the new entry's name. It checks that this folder is a real folder and does not lie inside
 * the source, and then hands off to CopyOneFile or CopyOneFolder. CopyOneFolder recurses over the
 * listing and passes down the resolved path of each destination folder, so every entry is checked
 * against the folder it really sits in. Each failure or left-out entry goes to the report, and the
 * walk goes on with the next entry.
 */
#include "export/windows/TreeCopy.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "export/windows/LinkInspection.h"
#include "export/windows/PathParts.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

void CopyOneFile(OperationReport& report, const std::u16string& shown,
                 const std::u16string& extended, const std::u16string& destination,
                 const std::optional<std::u16string>& destinationFolderFinal,
                 const std::u16string& destinationName) {
    // An entry there already is replaced only when it is a file of its own.
    if (GetFileAttributesW(Wide(destination)) != INVALID_FILE_ATTRIBUTES) {
        // Only reached when something already exists at the destination.
        const std::optional<Entry> there =
            Inspect(destination, destinationFolderFinal, destinationName, 0);
        if (!there || there->link || there->folder()) {
            // ERROR_CANT_ACCESS_FILE when the entry could be looked at but is a link or a folder;
            // the inspection's own error when it could not be looked at.
            report.Fail(shown, there ? ERROR_CANT_ACCESS_FILE : GetLastError());
            return;
        }
    }
    // FALSE lets CopyFileW replace the plain file that was just checked.
    if (!CopyFileW(Wide(extended), Wide(destination), FALSE)) report.Fail(shown, GetLastError());
}

// `ancestors` holds the ids of the folders on the current path, from the source root down; each
// recursion pushes one id before the call and pops it after.
void CopyOneFolder(OperationReport& report, const std::u16string& shown,
                   const std::u16string& extended, const std::optional<std::u16string>& final,
                   const std::u16string& destination,
                   const std::optional<std::u16string>& destinationFolderFinal,
                   const std::u16string& destinationName, std::vector<std::u16string>& ancestors) {
    // An existing folder is accepted here and checked on the next step, so copying into it merges
    // the two.
    if (!CreateDirectoryW(Wide(destination), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        report.Fail(shown, GetLastError());
        return;
    }
    // A folder there already is merged into, provided that it is a folder of its own.
    const std::optional<Entry> made =
        Inspect(destination, destinationFolderFinal, destinationName, 0);
    if (!made || made->link || !made->folder()) {
        report.Fail(shown, made ? ERROR_CANT_ACCESS_FILE : GetLastError());
        return;
    }
    const std::optional<std::vector<Listed>> names = List(extended);
    if (!names) {
        report.Fail(shown, GetLastError());
        return;
    }
    for (const Listed& child : *names) {
        const std::u16string childShown = Joined(shown, child.name);
        const std::u16string childExtended = Joined(extended, child.name);
        // Entries the listing already marks as links are never opened.
        if (child.linkMark) {
            report.LeaveLink(childShown);
            continue;
        }
        const std::optional<Entry> entry = Inspect(childExtended, final, child.name, 0);
        if (!entry) {
            report.Fail(childShown, GetLastError());
            continue;
        }
        // A folder that is one of its own ancestors would be walked forever, so it is left out
        // like a link.
        if (entry->link || (entry->folder() && entry->id && IsAncestor(*entry->id, ancestors))) {
            report.LeaveLink(childShown);
            continue;
        }
        const std::u16string childDestination = Joined(destination, child.name);
        if (entry->folder()) {
            // A folder with no id still takes a place, so the pop after the call removes its own
            // entry.
            ancestors.push_back(entry->id.value_or(u""));
            CopyOneFolder(report, childShown, childExtended, entry->finalPath, childDestination,
                          made->finalPath, child.name, ancestors);
            ancestors.pop_back();
        } else {
            CopyOneFile(report, childShown, childExtended, childDestination, made->finalPath,
                        child.name);
        }
    }
}

}  // namespace

void CopyTree(const std::u16string& source, const std::u16string& target, OperationReport& report) {
    const std::u16string from = WithoutTrailingSeparators(source);
    const std::u16string fromExtended = Extended(from);
    // The source path itself is taken as given, links on the way followed.
    const Handle sourceHandle = Open(fromExtended, FILE_READ_ATTRIBUTES, true);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!sourceHandle.ok() || !GetFileInformationByHandle(sourceHandle.get(), &info)) {
        report.Fail(from, GetLastError());
        return;
    }
    const std::u16string to = WithoutTrailingSeparators(target);
    // A target ending in a separator must be an existing folder. So "D:\out\" fails when out is
    // missing, while "D:\out" becomes a new entry named out.
    const bool namedAsFolder = !target.empty() && IsSeparator(target.back());
    const DWORD targetAttributes = GetFileAttributesW(Wide(Extended(to)));
    const bool targetIsFolder = targetAttributes != INVALID_FILE_ATTRIBUTES &&
                                (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (namedAsFolder && !targetIsFolder) {
        report.Fail(from, ERROR_PATH_NOT_FOUND);
        return;
    }
    // When the target is an existing folder, the copy goes inside it under the source's name;
    // otherwise the target's last name is the new entry.
    const std::u16string folder = targetIsFolder ? to : FolderOf(to);
    const std::u16string name = targetIsFolder ? LastName(from) : LastName(to);
    // The folder the copy goes into is itself, not a link to somewhere else.
    const std::optional<Entry> into =
        Inspect(Extended(folder), FolderFinalPath(folder), LastName(folder), 0);
    if (!into || into->link || !into->folder()) {
        report.Fail(from, into ? ERROR_CANT_ACCESS_FILE : GetLastError());
        return;
    }
    // With no final path for the source, the check below is skipped.
    const std::optional<std::u16string> sourceFinal = FinalPath(sourceHandle.get());
    // A folder copied into itself meets its own copy as it walks, one level deeper each time,
    // until the paths grow too long for the file system.
    if (sourceFinal && into->finalPath &&
        LiesWithin(Joined(*into->finalPath, name), *sourceFinal)) {
        report.Fail(from, kDestinationInSource);
        return;
    }
    const std::u16string destination = Joined(Extended(folder), name);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        std::vector<std::u16string> ancestors;
        // The root's own id is seeded, so a folder inside that leads back to the root is caught.
        if (const std::optional<std::u16string> id = FileId(sourceHandle.get())) {
            ancestors.push_back(*id);
        }
        CopyOneFolder(report, from, fromExtended, sourceFinal, destination, into->finalPath, name,
                      ancestors);
    } else {
        CopyOneFile(report, from, fromExtended, destination, into->finalPath, name);
    }
}

}  // namespace orvane
