// Copies and deletions walked here, entry by entry, so that no link is ever gone through.
#include "export/windows/LinkSafeOperation.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "export/ShellPathList.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

// The shell passes over whatever lies at or beyond this length (a folder's limit, the shorter).
constexpr std::size_t kShellPathLimit = MAX_PATH - 12;

constexpr char16_t kExtendedPrefix[] = u"\\\\?\\";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string WithoutTrailingSeparators(std::u16string path) {
    while (path.size() > 1 && IsSeparator(path.back()) && path[path.size() - 2] != u':') {
        path.pop_back();
    }
    return path;
}

std::u16string LastName(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

std::u16string FolderOf(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos) return u".";
    // "C:\name" lies in "C:\", not in "C:".
    if (separator > 0 && path[separator - 1] == u':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
    return !folder.empty() && IsSeparator(folder.back()) ? folder + name : folder + u"\\" + name;
}

// The full path with "\\?\" in front, which the file functions take at any length.
std::u16string Extended(const std::u16string& path) {
    if (path.starts_with(kExtendedPrefix)) return path;
    DWORD size = GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(Wide(path), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) return path;
    full.resize(size);
    const std::u16string result = FromWide(full);
    if (result.starts_with(u"\\\\"))
        return kExtendedPrefix + std::u16string(u"UNC\\") + result.substr(2);
    return kExtendedPrefix + result;
}

// Whether two paths name the same entry, letter case aside, as the file system compares names.
bool SamePath(const std::u16string& a, const std::u16string& b) {
    return CompareStringOrdinal(Wide(a), static_cast<int>(a.size()), Wide(b),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A reparse point that stands for another entry: a symbolic link or junction (their tags are
// name surrogates). Wine marks a Unix link to a folder with the attribute and no tag.
bool IsLinkMark(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag == 0 || IsReparseTagNameSurrogate(tag));
}

class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    HANDLE get() const { return handle_; }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close() {
        if (ok()) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    }

  private:
    HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `followLink` false opens a link itself where the system allows it; Wine opens what a Unix
// link points to either way, which only the final path then shows.
Handle Open(const std::u16string& extended, DWORD access, bool followLink) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Handle(
        CreateFileW(Wide(extended), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// The path the system resolves an open entry to, or nothing where it cannot tell.
std::optional<std::u16string> FinalPath(HANDLE handle) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return FromWide(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

// One entry, opened: what it is, and whether it stands for something elsewhere.
struct Entry {
    Handle handle;
    DWORD attributes = 0;
    bool link = false;        // a link, whichever way it was seen
    bool linkItself = false;  // the handle is the link, not what it points to
    std::optional<std::u16string> finalPath;
    std::optional<std::u16string> id;  // volume and file number, for finding a loop
    bool folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

std::optional<std::u16string> FileId(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    const std::wstring id = std::to_wstring(info.dwVolumeSerialNumber) + L":" +
                            std::to_wstring(info.nFileIndexHigh) + L":" +
                            std::to_wstring(info.nFileIndexLow);
    return FromWide(id);
}

// Opens the entry `name` of a folder (resolved to `folderFinal`, when known) at `extended`.
// It is a link when it bears a link's mark, or when it resolves elsewhere than into that folder
// under its own name. Nothing when it cannot be opened.
std::optional<Entry> Inspect(const std::u16string& extended,
                             const std::optional<std::u16string>& folderFinal,
                             const std::u16string& name, DWORD access) {
    Entry entry;
    entry.handle = Open(extended, access | FILE_READ_ATTRIBUTES, false);
    if (!entry.handle.ok()) return std::nullopt;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(entry.handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        entry.attributes = tag.FileAttributes;
        entry.linkItself = IsLinkMark(tag.FileAttributes, tag.ReparseTag);
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(entry.handle.get(), &info)) return std::nullopt;
        entry.attributes = info.dwFileAttributes;
        entry.linkItself = IsLinkMark(info.dwFileAttributes, 0);
    }
    entry.finalPath = FinalPath(entry.handle.get());
    entry.id = FileId(entry.handle.get());
    const bool elsewhere =
        folderFinal && entry.finalPath && !SamePath(*entry.finalPath, Joined(*folderFinal, name));
    if (elsewhere) entry.linkItself = false;
    entry.link = entry.linkItself || elsewhere;
    return entry;
}

// The final path of the folder that holds `path`, links on the way to it followed.
std::optional<std::u16string> FolderFinalPath(const std::u16string& path) {
    const Handle folder = Open(Extended(FolderOf(path)), FILE_READ_ATTRIBUTES, true);
    if (!folder.ok()) return std::nullopt;
    return FinalPath(folder.get());
}

struct Listed {
    std::u16string name;
    bool linkMark;
};

// The entries of a folder, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<Listed>> List(const std::u16string& extendedFolder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Wide(Joined(extendedFolder, u"*")), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<Listed> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        names.push_back({FromWide(name.data(), name.size()),
                         IsLinkMark(found.dwFileAttributes, found.dwReserved0)});
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return std::nullopt;
    return names;
}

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
