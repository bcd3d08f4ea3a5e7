// The copy half of the link-safe operation: files and folders, every link inside left out and
// none written through at the destination.
#pragma once

#include <string>

#include "export/windows/OperationReport.h"

namespace orvane {

// Copies `source` to `target` as `RunLinkSafe` describes, telling `report` of every entry left
// out.
void CopyTree(const std::u16string& source, const std::u16string& target, OperationReport& report);

}  // namespace orvane
