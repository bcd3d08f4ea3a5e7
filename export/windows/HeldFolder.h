// The export's folder held by a handle of its own that keeps it from being renamed, and the
// check, before each write into it, that its path still leads to it.
#pragma once

#include <optional>
#include <string>

#include "export/FileSystemApi.h"
#include "export/windows/Handle.h"

namespace orvane {

class HeldFolder {
  public:
    // Opens the folder at `path`, never through a link; a folder held before is let go.
    FolderHold Hold(const std::u16string& path);
    void Release();

    // Whether the held folder's final path is what it was when held, and `path` still leads to
    // it, no link in its place; true when nothing is held or the hold found nothing.
    bool InPlace() const;

    // Whether a write to `path` may go ahead: true when it lies outside the held folder, or
    // inside it while the folder is in place; false when the hold found nothing there.
    bool MayWrite(const std::u16string& path) const;

  private:
    std::u16string path_;  // empty when nothing is held
    Handle folder_;        // not open when the hold found nothing
    std::u16string finalPath_;
    std::u16string id_;
};

}  // namespace orvane
