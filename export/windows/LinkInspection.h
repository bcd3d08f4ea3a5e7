// One entry of a folder looked at through a handle of its own: what it is, and whether it is a
// link, whichever way the system or Wine shows one.
#pragma once

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "export/windows/Handle.h"

namespace orvane {

// A reparse point that stands for another entry: a symbolic link or junction (their tags are
// name surrogates). Wine marks a Unix link to a folder with the attribute and no tag.
bool IsLinkMark(DWORD attributes, DWORD tag);

// `followLink` false opens a link itself where the system allows it; Wine opens what a Unix
// link points to either way, which only the final path then shows.
Handle Open(const std::u16string& extended, DWORD access, bool followLink);

// The path the system resolves an open entry to, or nothing where it cannot tell.
std::optional<std::u16string> FinalPath(HANDLE handle);

// The volume and file number of an open entry, for finding a loop; nothing where unknown.
std::optional<std::u16string> FileId(HANDLE handle);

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

// Whether the folder with `id` is one of `ancestors`: a folder met again below itself.
inline bool IsAncestor(const std::u16string& id, const std::vector<std::u16string>& ancestors) {
    return std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end();
}

// Opens the entry `name` of a folder (resolved to `folderFinal`, when known) at `extended`.
// It is a link when it bears a link's mark, or when it resolves elsewhere than into that folder
// under its own name. Nothing when it cannot be opened.
std::optional<Entry> Inspect(const std::u16string& extended,
                             const std::optional<std::u16string>& folderFinal,
                             const std::u16string& name, DWORD access);

// The final path of the folder that holds `path`, links on the way to it followed.
std::optional<std::u16string> FolderFinalPath(const std::u16string& path);

struct Listed {
    std::u16string name;
    bool linkMark;
};

// The entries of a folder, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<Listed>> List(const std::u16string& extendedFolder);

}  // namespace orvane
