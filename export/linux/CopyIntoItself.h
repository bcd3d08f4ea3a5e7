// The rule that a copy never lands on its own source or inside the folder it copies.
#pragma once

#include <sys/stat.h>

#include <string>

#include "export/linux/SourceTree.h"

namespace orvane {

// Whether `destination` is the source `from` itself, or lies inside the source folder, comparing
// the paths resolved in full. `status` is the source's own (followed when a link), `tree` what
// its walk read, and `parent` the destination's folder, open (or -1 when it could not be opened).
bool CopiesIntoItself(const std::string& from, const struct stat& status, const SourceEntry& tree,
                      int parent, const std::string& destination);

}  // namespace orvane
