// A root's database file as this store keeps it on disk: made with its mode before SQLite sees
// it, narrowed before a write.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvane {

struct StoreFile {
    std::string file;  // empty: the root is unreachable
    mode_t folderMode;
    mode_t fileMode;
    bool narrowMode;  // a wider existing file is narrowed before a write (StoreChecks.h)
};

// Creates the store file with its final mode, and every missing folder on the way to it with
// `folderMode`; one that exists is left as it is. A symbolic link to a file not made yet gets the
// file where it leads.
bool MakeStoreFile(const std::string& file, mode_t folderMode, mode_t fileMode);

}  // namespace orvane
