// Which trees the shell may be given, and the walk of our own for the others: entry by entry,
// so that no link is ever gone through.
#include "export/windows/LinkSafeOperation.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "export/windows/LinkInspection.h"
#include "export/windows/OperationReport.h"
#include "export/windows/PathParts.h"
#include "export/windows/TreeCopy.h"
#include "export/windows/TreeRemoval.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

// The shell passes over whatever lies at or beyond this length (a folder's limit, the shorter).
constexpr std::size_t kShellPathLimit = MAX_PATH - 12;

bool FolderMayBeWalked(const std::u16string& shown, const std::u16string& extended,
                       const std::optional<std::u16string>& final, const std::u16string& mirrored,
                       std::vector<std::u16string>& ancestors) {
    const std::optional<std::vector<Listed>> names = List(extended);
    if (!names) return true;  // the shell meets the same failure and reports it
    for (const Listed& child : *names) {
        const std::u16string childShown = Joined(shown, child.name);
        const std::u16string childMirrored =
            mirrored.empty() ? std::u16string() : Joined(mirrored, child.name);
        if (child.linkMark || childShown.size() >= kShellPathLimit ||
            childMirrored.size() >= kShellPathLimit) {
            return false;
        }
        const std::optional<Entry> entry =
            Inspect(Joined(extended, child.name), final, child.name, 0);
        if (!entry) continue;
        if (entry->link) return false;
        if (!entry->folder()) continue;
        if (entry->id && IsAncestor(*entry->id, ancestors)) return false;
        ancestors.push_back(entry->id.value_or(u""));
        const bool walkable = FolderMayBeWalked(childShown, Joined(extended, child.name),
                                                entry->finalPath, childMirrored, ancestors);
        ancestors.pop_back();
        if (!walkable) return false;
    }
    return true;
}

// Whether the shell may walk the tree at `path` (followed when `followTop`): no link in it,
// no loop, no path as long as the shell's limit, nor one that would be at `mirrored`, where
// the tree is to be copied (when not empty).
bool ShellMayWalk(const std::u16string& path, bool followTop, const std::u16string& mirrored) {
    const std::u16string shown = WithoutTrailingSeparators(path);
    if (shown.size() >= kShellPathLimit || mirrored.size() >= kShellPathLimit) return false;
    std::optional<Entry> top;
    if (followTop) {
        top.emplace();
        top->handle = Open(Extended(shown), FILE_READ_ATTRIBUTES, true);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!top->handle.ok() || !GetFileInformationByHandle(top->handle.get(), &info)) {
            return true;  // nothing there to walk: the shell reports it
        }
        top->attributes = info.dwFileAttributes;
        top->finalPath = FinalPath(top->handle.get());
        top->id = FileId(top->handle.get());
    } else {
        top = Inspect(Extended(shown), FolderFinalPath(shown), LastName(shown), 0);
        if (!top) return true;
        if (top->link) return false;
    }
    if (!top->folder()) return true;
    std::vector<std::u16string> ancestors;
    if (top->id) ancestors.push_back(*top->id);
    return FolderMayBeWalked(shown, Extended(shown), top->finalPath, mirrored, ancestors);
}

// Whether a copy of `source` to `destination` would land on the source or inside it.
bool LandsInItsOwnSource(const std::u16string& source, const std::u16string& destination) {
    const Handle handle =
        Open(Extended(WithoutTrailingSeparators(source)), FILE_READ_ATTRIBUTES, true);
    if (!handle.ok()) return false;
    const std::optional<std::u16string> sourceFinal = FinalPath(handle.get());
    const std::optional<std::u16string> folderFinal = FolderFinalPath(destination);
    return sourceFinal && folderFinal &&
           LiesWithin(Joined(*folderFinal, LastName(destination)), *sourceFinal);
}

// Where the source's tree would land, for measuring its paths: empty when unknown.
std::u16string Destination(const std::u16string& source, const std::u16string& target) {
    const std::u16string to = WithoutTrailingSeparators(target);
    const DWORD attributes = GetFileAttributesW(Wide(Extended(to)));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Joined(to, LastName(WithoutTrailingSeparators(source)));
    }
    return to;
}

}  // namespace

std::u16string LongPathForm(const std::u16string& path) {
    return path.size() >= kShellPathLimit ? Extended(path) : path;
}

bool ShellCanCarryOut(const ShellFileOperation& operation) {
    const std::vector<std::u16string>& sources = operation.from;
    if (operation.function == kFoDelete) {
        return std::all_of(sources.begin(), sources.end(), [&](const std::u16string& path) {
            return ShellMayWalk(path, false, {});
        });
    }
    if (operation.function != kFoCopy) return true;
    const std::vector<std::u16string>& targets = operation.to;
    if (targets.empty()) return true;
    const std::u16string& target = targets.front();
    const std::u16string folder =
        IsSeparator(target.back()) ? WithoutTrailingSeparators(target) : FolderOf(target);
    // The folder the copies go into must be itself; and what is there already at a copy's
    // destination may be a link, which the shell would write through.
    const std::optional<Entry> into =
        Inspect(Extended(folder), FolderFinalPath(folder), LastName(folder), 0);
    if (into && into->link) return false;
    return std::all_of(sources.begin(), sources.end(), [&](const std::u16string& source) {
        const std::u16string destination = Destination(source, target);
        // Windows' shell refuses such a copy, Wine's carries it out: the walk refuses it.
        if (LandsInItsOwnSource(source, destination)) return false;
        // A file there already is replaced by the shell as it should be; a link would be
        // written through, and so would one inside a folder the copy merges into.
        if (GetFileAttributesW(Wide(Extended(destination))) != INVALID_FILE_ATTRIBUTES) {
            const std::optional<Entry> there = Inspect(
                Extended(destination), FolderFinalPath(destination), LastName(destination), 0);
            if (!there || there->link || there->folder()) return false;
        }
        return ShellMayWalk(source, true, destination);
    });
}

std::int32_t RunLinkSafe(const ShellFileOperation& operation, std::vector<LeftOutItem>* leftOut) {
    const std::vector<std::u16string>& sources = operation.from;
    OperationReport report(leftOut);
    if (operation.function == kFoDelete) {
        for (const std::u16string& path : sources) RemoveTree(path, report);
    } else if (operation.function == kFoCopy) {
        const std::vector<std::u16string>& targets = operation.to;
        if (targets.empty()) return ERROR_INVALID_PARAMETER;
        for (const std::u16string& source : sources) CopyTree(source, targets.front(), report);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return report.result();
}

}  // namespace orvane
