// One reading command's load.
#include "cli/ReadingSession.h"

namespace orvane {

bool ReadingSession::Load() {
    StoredValues loaded;
    return LoadStoredAccounts(store_, messages_, loaded) == LoadOutcome::Loaded;
}

}  // namespace orvane
