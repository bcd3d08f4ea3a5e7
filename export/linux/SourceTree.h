// What a copy's source holds, read once before the copy: the progress total and the copy itself
// both come from this one walk.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/linux/Fd.h"

namespace orvane {

// One entry of the source, as it was when read.
struct SourceEntry {
    std::string name;  // within its folder
    mode_t type = 0;   // the entry's own kind (S_IFDIR, S_IFREG, S_IFLNK...), 0 when unreadable
    int error = 0;     // why the kind (type 0), or a folder's entries, could not be read
    std::uint64_t size = 0;  // a file's size
    mode_t mode = 0;         // a folder's permission bits
    dev_t device = 0;        // a folder's identity, with `inode`
    ino_t inode = 0;
    Fd folder;                         // a folder, still open from the walk while few are
    std::vector<SourceEntry> entries;  // a folder's entries, in the order the folder lists them
};

// Reads the entries of the folder open as `folder` into `into.entries`, and those of every
// folder among them; links are never followed. Keeps `keepOpen` of these folders open at most,
// `folder` first, in their entries' `folder`, closes the others, and counts `keepOpen` down by
// those it keeps. When a folder cannot be
// listed, it gets the errno in `error` and no entries. Returns the units of work under `folder`,
// as a copy's progress counts them: one per entry whose kind could be read, and each file's
// bytes.
std::uint64_t ReadFolderEntries(Fd folder, SourceEntry& into, int& keepOpen);

// Whether the folder `device`/`inode` may be `folder` itself or a folder anywhere under it, as
// read: false only when it is none of them and every folder under it was read.
bool MayHoldFolder(const SourceEntry& folder, dev_t device, ino_t inode);

}  // namespace orvane
