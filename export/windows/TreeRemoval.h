// The delete half of the link-safe operation: files, and folders with all their content,
// removing a link only through a handle that is the link itself.
#pragma once

#include <string>

#include "export/windows/OperationReport.h"

namespace orvane {

// Removes `path` as `RunLinkSafe` describes, telling `report` of every entry left.
void RemoveTree(const std::u16string& path, OperationReport& report);

}  // namespace orvane
