// Copies and deletions as the Windows shell carries them out, done here with POSIX calls.
#pragma once

#include <cstdint>

#include "export/FileSystemApi.h"
#include "export/ShellFeedback.h"
#include "export/linux/HeldFolder.h"

namespace orvane {

// Carries out `operation` (kFoCopy or kFoDelete) and returns 0 on success, otherwise the errno
// of the first failure (ECANCELED when the user stopped it).
//
// Copy: each source goes to the first target. A target that is an existing folder receives the
// source inside it under the source's own name; otherwise the target is the full path of the
// copy, and a target ending in "/" must be an existing folder. Folders are copied with all their
// content and merged into a folder of the same name; files and symbolic links already there are
// replaced as a whole (a new file takes the old one's place, nothing is written through a link).
// Symbolic links inside a copied folder are copied as links. An entry that cannot be copied is
// left out and the copy goes on with the next; a folder that cannot be made is left out whole.
//
// Delete: each path is removed, a folder with all its content. A symbolic link is removed
// itself and never followed, at any depth. A deletion goes on past a failure and removes what
// it can.
//
// Every entry that could not be copied or removed goes to `operation.leftOut` when it is set.
// `feedback` may be nullptr. Progress is reported unless the flags hold kFofSilent, and the
// first failure unless they hold kFofNoErrorUi. No question is ever asked: existing targets are
// always replaced.
//
// A copy whose target lies inside `held` (nullptr: no folder is held) reaches its target from
// the held folder's descriptor, never following a link on the way.
std::int32_t RunShellOperation(const ShellFileOperation& operation, ShellFeedback* feedback,
                               const HeldFolder* held = nullptr);

}  // namespace orvane
