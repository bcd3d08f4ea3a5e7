// The held handle does not share deletion, so Windows refuses to rename or remove the folder
// while it is held; where that is not enforced (Wine, other file systems), the folder's final
// path and its path's entry are looked at again before each write.
#include "export/windows/HeldFolder.h"

#include "export/windows/LinkInspection.h"
#include "export/windows/PathParts.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

// The entry at `path`, looked at without following a link; nothing when it cannot be opened.
std::optional<Entry> EntryAt(const std::u16string& path) {
    return Inspect(Extended(path), FolderFinalPath(path), LastName(path), 0);
}

}  // namespace

FolderHold HeldFolder::Hold(const std::u16string& path) {
    Release();
    path_ = WithoutTrailingSeparators(path);
    const std::optional<Entry> entry = EntryAt(path_);
    if (!entry) {
        const DWORD attributes = GetFileAttributesW(Wide(Extended(path_)));
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                FILE_ATTRIBUTE_DIRECTORY) {
            return FolderHold::Missing;
        }
        path_.clear();
        return FolderHold::NotAFolder;
    }
    if (entry->link || !entry->folder() || !entry->id) {
        path_.clear();
        return FolderHold::NotAFolder;
    }
    constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    folder_ = Handle(CreateFileW(Wide(Extended(path_)), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kFlags,
                                 nullptr));
    // Another program holding the folder with the right to delete it keeps it from being held
    // so; the checks before each write still hold.
    if (!folder_.ok()) {
        folder_ = Handle(CreateFileW(Wide(Extended(path_)), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, kFlags, nullptr));
    }
    const std::optional<std::u16string> finalPath =
        folder_.ok() ? FinalPath(folder_.get()) : std::nullopt;
    if (!finalPath || FileId(folder_.get()) != entry->id) {
        Release();
        return FolderHold::NotAFolder;
    }
    finalPath_ = *finalPath;
    id_ = *entry->id;
    return FolderHold::Held;
}

void HeldFolder::Release() {
    path_.clear();
    folder_.Close();
    finalPath_.clear();
    id_.clear();
}

bool HeldFolder::InPlace() const {
    if (path_.empty() || !folder_.ok()) return true;
    const std::optional<std::u16string> now = FinalPath(folder_.get());
    if (!now || !SamePath(*now, finalPath_)) return false;
    const std::optional<Entry> entry = EntryAt(path_);
    return entry && !entry->link && entry->folder() && entry->id == id_;
}

bool HeldFolder::MayWrite(const std::u16string& path) const {
    if (path_.empty() || !LiesWithin(WithoutTrailingSeparators(path), path_)) return true;
    return folder_.ok() && InPlace();
}

}  // namespace orvane
