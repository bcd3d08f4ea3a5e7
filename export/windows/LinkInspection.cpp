/*
 * Tells links from ordinary entries by opening each entry itself and reading its reparse tag,
 * final path and file id. Inspect brings these together: an entry is a link when it bears a
 * name-surrogate reparse tag (or Wine's tagless mark), or when its final path differs from the
 * final path of its folder, found by FolderFinalPath, joined with its name. List reads a folder's
 * names along with the link mark from the search data, so a walk can refuse a link before opening
 * it.
 */
#include "export/windows/LinkInspection.h"

#include "export/windows/PathParts.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

// Sharing everything means that opening an entry neither fails because another program holds it
// nor keeps that program from renaming or deleting it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// A reparse point whose tag is not a name surrogate counts as an ordinary entry; a tag of 0 is
// accepted for Wine's mark and for callers that could not read the tag.
bool IsLinkMark(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag == 0 || IsReparseTagNameSurrogate(tag));
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
Handle Open(const std::u16string& extended, DWORD access, bool followLink) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Handle(
        CreateFileW(Wide(extended), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// When the buffer is too small, the call returns the size it needs, terminator included, and the
// loop grows the buffer and asks again; for a 300-character path it returns 301, the buffer grows
// to 302, and the next call returns 300.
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

// The id is the volume serial and file index as decimal text joined by ':', so two handles give
// the same text only for the same file on the same volume.
std::optional<std::u16string> FileId(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    const std::wstring id = std::to_wstring(info.dwVolumeSerialNumber) + L":" +
                            std::to_wstring(info.nFileIndexHigh) + L":" +
                            std::to_wstring(info.nFileIndexLow);
    return FromWide(id);
}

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
    // Decided only when both final paths are known. For a folder resolving to C:\x, an entry "a"
    // resolving to D:\y lies elsewhere: it is a link, but its handle is on the target, so
    // linkItself is false.
    const bool elsewhere =
        folderFinal && entry.finalPath && !SamePath(*entry.finalPath, Joined(*folderFinal, name));
    if (elsewhere) entry.linkItself = false;
    entry.link = entry.linkItself || elsewhere;
    return entry;
}

std::optional<std::u16string> FolderFinalPath(const std::u16string& path) {
    // The folder is opened following links, so the result is where the entry's name really lives.
    const Handle folder = Open(Extended(FolderOf(path)), FILE_READ_ATTRIBUTES, true);
    if (!folder.ok()) return std::nullopt;
    return FinalPath(folder.get());
}

std::optional<std::vector<Listed>> List(const std::u16string& extendedFolder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Wide(Joined(extendedFolder, u"*")), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<Listed> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        // For an entry with the reparse attribute, dwReserved0 holds its reparse tag.
        names.push_back({FromWide(name.data(), name.size()),
                         IsLinkMark(found.dwFileAttributes, found.dwReserved0)});
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which could replace it; any error other than the end of the listing
    // gives nothing, so a partial listing is never taken for a whole one.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return std::nullopt;
    return names;
}

}  // namespace orvane
