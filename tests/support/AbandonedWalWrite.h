// A store file that another process switched to WAL mode and wrote to before it died (Linux).
#pragma once

#include <string>

namespace orvane::testing {

// Another process opens `file`, switches it to WAL mode, runs `sql` and dies before any
// checkpoint, so that its log is left beside the file, full of frames. Empty when all that
// happened, else what did not.
std::string WriteInWalModeAndDie(const std::string& file, const std::string& sql);

}  // namespace orvane::testing
