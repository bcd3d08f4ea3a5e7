// The delete half of the shell operation: files, and folders with all their content, never
// following a link.
#pragma once

#include <string>
#include <vector>

#include "export/linux/OperationReport.h"

namespace orvane {

// Removes each of `paths` as `RunShellOperation` describes, telling `report` of its progress
// and of every entry left.
void RemoveTrees(const std::vector<std::u16string>& paths, OperationReport& report);

}  // namespace orvane
