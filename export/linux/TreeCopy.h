// The copy half of the shell operation: files, folders with all their content, and links.
#pragma once

#include <string>
#include <vector>

#include "export/linux/HeldFolder.h"
#include "export/linux/OperationReport.h"

namespace orvane {

// Copies each of `sources` to `target` as `RunShellOperation` describes, telling `report` of
// its progress and of every entry left out; a target inside `held` (may be nullptr) is reached
// through the held folder's descriptor.
void CopyTrees(const std::vector<std::u16string>& sources, const std::u16string& target,
               OperationReport& report, const HeldFolder* held = nullptr);

}  // namespace orvane
