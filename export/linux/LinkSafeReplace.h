// Putting a copied file or link where an entry of the same name may already be, without ever
// writing through a link or into a file that other names share.
#pragma once

#include <optional>
#include <random>
#include <string>

#include "export/linux/Fd.h"

namespace orvane {

// Names for new entries in a folder that no other entry has, hidden so that listings pass over
// them while they are being written.
class TemporaryNames {
  public:
    std::string Next();

  private:
    // Seeded on first need only: most copies replace nothing, and seeding costs more than a
    // small file's copy.
    std::optional<std::mt19937> random_;
};

// Opens a new file, mode 0600, for `name` in the folder open as `folder`: `name` itself when
// nothing is there, so that a new file is written in place; otherwise a temporary name, set in
// `temporary`, that `ReplaceWithTemporary` later puts in the old entry's place. `temporary` is
// left empty when the file is `name` itself. On failure the result is not open and errno says
// why.
Fd CreateOrReplace(int folder, const std::string& name, TemporaryNames& names,
                   std::string& temporary);

// Gives the complete temporary file its final name; 0, or the errno of the failure.
int ReplaceWithTemporary(int folder, const std::string& temporary, const std::string& name);

// Makes a link holding `target` as `name` in the folder open as `folder`, replacing whatever is
// there as a whole; 0, or the errno of the failure, with nothing left behind.
int PlaceLink(const std::string& target, int folder, const std::string& name,
              TemporaryNames& names);

}  // namespace orvane
