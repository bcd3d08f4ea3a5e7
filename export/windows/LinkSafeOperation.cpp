// Copies and deletions walked here, entry by entry, so that no link is ever gone through.
#include "export/windows/LinkSafeOperation.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "export/ShellPathList.h"
#include "export/windows/LinkInspection.h"
#include "export/windows/PathParts.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

// The shell passes over whatever lies at or beyond this length (a folder's limit, the shorter).
constexpr std::size_t kShellPathLimit = MAX_PATH - 12;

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

// One walk over the trees of one operation.
class Walk {
  public:
    explicit Walk(std::vector<LeftOutItem>* leftOut) : leftOut_(leftOut) {}

    std::int32_t result() const { return static_cast<std::int32_t>(firstError_); }

    // ---- deleting

    void RemoveTop(const std::u16string& path) {
        const std::u16string shown = WithoutTrailingSeparators(path);
        Remove(shown, Extended(shown), FolderFinalPath(shown), LastName(shown), false);
    }

    // ---- copying

    void CopyTop(const std::u16string& source, const std::u16string& target) {
        const std::u16string from = WithoutTrailingSeparators(source);
        const std::u16string fromExtended = Extended(from);
        // The source path itself is taken as given, links on the way followed.
        const Handle sourceHandle = Open(fromExtended, FILE_READ_ATTRIBUTES, true);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!sourceHandle.ok() || !GetFileInformationByHandle(sourceHandle.get(), &info)) {
            Fail(from, GetLastError());
            return;
        }
        const std::u16string to = WithoutTrailingSeparators(target);
        const bool namedAsFolder = !target.empty() && IsSeparator(target.back());
        const DWORD targetAttributes = GetFileAttributesW(Wide(Extended(to)));
        const bool targetIsFolder = targetAttributes != INVALID_FILE_ATTRIBUTES &&
                                    (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (namedAsFolder && !targetIsFolder) {
            Fail(from, ERROR_PATH_NOT_FOUND);
            return;
        }
        const std::u16string folder = targetIsFolder ? to : FolderOf(to);
        const std::u16string name = targetIsFolder ? LastName(from) : LastName(to);
        // The folder the copy goes into is itself, not a link to somewhere else.
        const std::optional<Entry> into =
            Inspect(Extended(folder), FolderFinalPath(folder), LastName(folder), 0);
        if (!into || into->link || !into->folder()) {
            Fail(from, into ? ERROR_CANT_ACCESS_FILE : GetLastError());
            return;
        }
        const std::optional<std::u16string> sourceFinal = FinalPath(sourceHandle.get());
        const std::u16string destination = Joined(Extended(folder), name);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            std::vector<std::u16string> ancestors;
            if (const std::optional<std::u16string> id = FileId(sourceHandle.get())) {
                ancestors.push_back(*id);
            }
            CopyOneFolder(from, fromExtended, sourceFinal, destination, into->finalPath, name,
                          ancestors);
        } else {
            CopyOneFile(from, fromExtended, destination, into->finalPath, name);
        }
    }

    // ---- looking only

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

  private:
    bool Remove(const std::u16string& shown, const std::u16string& extended,
                const std::optional<std::u16string>& folderFinal, const std::u16string& name,
                bool linkMark) {
        // Looked at first with a handle that keeps the folder listable: Wine refuses to list a
        // folder that is open for deletion.
        std::optional<Entry> entry = Inspect(extended, folderFinal, name, 0);
        // Wine lists a link that loops or points nowhere, and cannot open it.
        if (!entry) return linkMark ? LeaveLink(shown) : Fail(shown, GetLastError());
        const bool link = entry->link || linkMark;
        // Removing the link itself is only possible where the handle is the link.
        if (link && !entry->linkItself) return LeaveLink(shown);
        if (!link && entry->folder()) {
            const std::optional<std::vector<Listed>> names = List(extended);
            if (!names) return Fail(shown, GetLastError());
            bool emptied = true;
            for (const Listed& child : *names) {
                emptied &= Remove(Joined(shown, child.name), Joined(extended, child.name),
                                  entry->finalPath, child.name, child.linkMark);
            }
            // What is left inside has been named already; the folder stays because of it.
            if (!emptied) return false;
        }
        entry.reset();
        // Opened again for deletion, and removed only if it is still what it was.
        std::optional<Entry> removable =
            Inspect(extended, folderFinal, name, DELETE | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE);
        if (!removable) return Fail(shown, GetLastError());
        if (removable->link != link && !(linkMark && removable->linkItself)) {
            return removable->link ? LeaveLink(shown) : Fail(shown, ERROR_CANT_ACCESS_FILE);
        }
        if (link && !removable->linkItself) return LeaveLink(shown);
        if (!DeleteByHandle(*removable)) return Fail(shown, GetLastError());
        // The entry goes when its last handle closes. Wine lists no link that loops or points
        // nowhere, so a folder holding one looks empty and then stays.
        removable.reset();
        if (GetFileAttributesW(Wide(extended)) != INVALID_FILE_ATTRIBUTES) {
            return Fail(shown, ERROR_DIR_NOT_EMPTY);
        }
        return true;
    }

    void CopyOneFolder(const std::u16string& shown, const std::u16string& extended,
                       const std::optional<std::u16string>& final,
                       const std::u16string& destination,
                       const std::optional<std::u16string>& destinationFolderFinal,
                       const std::u16string& destinationName,
                       std::vector<std::u16string>& ancestors) {
        if (!CreateDirectoryW(Wide(destination), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            Fail(shown, GetLastError());
            return;
        }
        // A folder there already is merged into, provided that it is a folder of its own.
        const std::optional<Entry> made =
            Inspect(destination, destinationFolderFinal, destinationName, 0);
        if (!made || made->link || !made->folder()) {
            Fail(shown, made ? ERROR_CANT_ACCESS_FILE : GetLastError());
            return;
        }
        const std::optional<std::vector<Listed>> names = List(extended);
        if (!names) {
            Fail(shown, GetLastError());
            return;
        }
        for (const Listed& child : *names) {
            const std::u16string childShown = Joined(shown, child.name);
            const std::u16string childExtended = Joined(extended, child.name);
            if (child.linkMark) {
                LeaveLink(childShown);
                continue;
            }
            const std::optional<Entry> entry = Inspect(childExtended, final, child.name, 0);
            if (!entry) {
                Fail(childShown, GetLastError());
                continue;
            }
            if (entry->link ||
                (entry->folder() && entry->id && IsAncestor(*entry->id, ancestors))) {
                LeaveLink(childShown);
                continue;
            }
            const std::u16string childDestination = Joined(destination, child.name);
            if (entry->folder()) {
                ancestors.push_back(entry->id.value_or(u""));
                CopyOneFolder(childShown, childExtended, entry->finalPath, childDestination,
                              made->finalPath, child.name, ancestors);
                ancestors.pop_back();
            } else {
                CopyOneFile(childShown, childExtended, childDestination, made->finalPath,
                            child.name);
            }
        }
    }

    void CopyOneFile(const std::u16string& shown, const std::u16string& extended,
                     const std::u16string& destination,
                     const std::optional<std::u16string>& destinationFolderFinal,
                     const std::u16string& destinationName) {
        // An entry there already is replaced only when it is a file of its own.
        if (GetFileAttributesW(Wide(destination)) != INVALID_FILE_ATTRIBUTES) {
            const std::optional<Entry> there =
                Inspect(destination, destinationFolderFinal, destinationName, 0);
            if (!there || there->link || there->folder()) {
                Fail(shown, there ? ERROR_CANT_ACCESS_FILE : GetLastError());
                return;
            }
        }
        if (!CopyFileW(Wide(extended), Wide(destination), FALSE)) Fail(shown, GetLastError());
    }

    bool FolderMayBeWalked(const std::u16string& shown, const std::u16string& extended,
                           const std::optional<std::u16string>& final,
                           const std::u16string& mirrored, std::vector<std::u16string>& ancestors) {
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

    static bool IsAncestor(const std::u16string& id, const std::vector<std::u16string>& ancestors) {
        return std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end();
    }

    bool LeaveLink(const std::u16string& shown) {
        Note(shown, LeftOutItem::Reason::Link, ERROR_CANT_ACCESS_FILE);
        return false;
    }

    bool Fail(const std::u16string& shown, DWORD error) {
        Note(shown, LeftOutItem::Reason::Failed,
             error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
        return false;
    }

    void Note(const std::u16string& shown, LeftOutItem::Reason reason, DWORD error) {
        if (firstError_ == ERROR_SUCCESS) firstError_ = error;
        if (leftOut_ != nullptr) leftOut_->push_back({shown, reason});
    }

    std::vector<LeftOutItem>* leftOut_;
    DWORD firstError_ = ERROR_SUCCESS;
};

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
    const std::vector<std::u16string> sources = SplitPathList(operation.from);
    Walk walk(nullptr);
    if (operation.function == kFoDelete) {
        return std::all_of(sources.begin(), sources.end(), [&](const std::u16string& path) {
            return walk.ShellMayWalk(path, false, {});
        });
    }
    if (operation.function != kFoCopy) return true;
    const std::vector<std::u16string> targets = SplitPathList(operation.to);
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
        // A file there already is replaced by the shell as it should be; a link would be
        // written through, and so would one inside a folder the copy merges into.
        if (GetFileAttributesW(Wide(Extended(destination))) != INVALID_FILE_ATTRIBUTES) {
            const std::optional<Entry> there = Inspect(
                Extended(destination), FolderFinalPath(destination), LastName(destination), 0);
            if (!there || there->link || there->folder()) return false;
        }
        return walk.ShellMayWalk(source, true, destination);
    });
}

std::int32_t RunLinkSafe(const ShellFileOperation& operation, std::vector<LeftOutItem>* leftOut) {
    const std::vector<std::u16string> sources = SplitPathList(operation.from);
    Walk walk(leftOut);
    if (operation.function == kFoDelete) {
        for (const std::u16string& path : sources) walk.RemoveTop(path);
    } else if (operation.function == kFoCopy) {
        const std::vector<std::u16string> targets = SplitPathList(operation.to);
        if (targets.empty()) return ERROR_INVALID_PARAMETER;
        for (const std::u16string& source : sources) walk.CopyTop(source, targets.front());
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return walk.result();
}

}  // namespace orvane
