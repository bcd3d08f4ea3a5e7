// The export's folder held by a descriptor of its own, and the paths inside it reached through it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "export/FileSystemApi.h"
#include "export/linux/Fd.h"

namespace orvane {

class HeldFolder {
  public:
    // Opens the folder at `path` without following a link there; a folder held before is let go.
    FolderHold Hold(const std::string& path);
    void Release();

    // Whether the held folder is still what `path` leads to, no link in its place; true when
    // nothing is held or the hold found nothing.
    bool InPlace() const;

    // What follows the held folder's path in `path` ("" for the folder itself); nothing when
    // `path` is not inside it or no path is held.
    std::optional<std::string> Inside(const std::string& path) const;

    // The folder that holds the last name of `relative` (a path inside the held folder), opened
    // from the held folder one name at a time without following any link; the last name goes to
    // `last` ("" for the held folder itself). Not open, with errno set, when that fails (ENOENT
    // when the hold found nothing).
    Fd OpenParent(const std::string& relative, std::string& last) const;

  private:
    std::string path_;  // empty when nothing is held
    Fd folder_;         // not open when the hold found nothing
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace orvane
