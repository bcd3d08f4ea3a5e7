// Recursive copy and removal standing in for the Windows shell's file operations: the request
// is read here, the work done by TreeCopy and TreeRemoval.
#include "export/linux/ShellOperation.h"

#include <cerrno>
#include <string>
#include <vector>

#include "export/linux/OperationReport.h"
#include "export/linux/TreeCopy.h"
#include "export/linux/TreeRemoval.h"

namespace orvane {

std::int32_t RunShellOperation(const ShellFileOperation& operation, ShellFeedback* feedback,
                               const HeldFolder* held) {
    const std::vector<std::u16string>& sources = operation.from;
    if (operation.function == kFoCopy) {
        const std::vector<std::u16string>& targets = operation.to;
        if (sources.empty() || targets.empty()) return EINVAL;
        OperationReport report(OperationReport::Kind::Copy, feedback, operation.flags,
                               operation.leftOut);
        CopyTrees(sources, targets.front(), report, held);
        return report.Finish();
    }
    if (operation.function == kFoDelete) {
        if (sources.empty()) return EINVAL;
        OperationReport report(OperationReport::Kind::Delete, feedback, operation.flags,
                               operation.leftOut);
        RemoveTrees(sources, report);
        return report.Finish();
    }
    return EINVAL;
}

}  // namespace orvane
