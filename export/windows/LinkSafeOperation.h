// Copies and deletions that never go through a link, for the trees the shell cannot be given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/FileSystemApi.h"

namespace orvane {

// `path` with "\\?\" in front (made full first) when it is long enough for the plain form to fail
// on a Windows without long paths switched on; unchanged otherwise.
std::u16string LongPathForm(const std::u16string& path);

// Whether the shell may carry out `operation` (kFoCopy or kFoDelete) as it stands: no link in a
// tree it would walk (the shell walks into links and loops through them), no link where a copy
// lands, no link or folder already at a copy's destination (the shell would write through a
// link there, or into one inside a folder it merges into), and no path long enough for the
// shell to pass over it without a word. A link is a symbolic link or junction, or a Unix link that
// Wine shows as the folder or file it points to.
bool ShellCanCarryOut(const ShellFileOperation& operation);

// Carries out `operation` without the shell, through \\?\ paths, so that length is no limit.
// A deletion removes a link as a link where the system opens the link itself, and otherwise
// leaves it; a copy follows its source path as given and leaves out every link inside it (a
// stick's file system cannot hold one), writes through no link at its destination, and goes on
// past an entry that fails. Every entry passed over goes to `leftOut` (when set). Shows nothing
// and asks nothing. 0 when nothing was passed over, else the system's error code for the first
// one (ERROR_CANT_ACCESS_FILE for a link).
std::int32_t RunLinkSafe(const ShellFileOperation& operation, std::vector<LeftOutItem>* leftOut);

}  // namespace orvane
