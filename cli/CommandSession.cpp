// One command's load and save.
#include "cli/CommandSession.h"

namespace orvane {

bool CommandSession::Load() {
    return LoadStoredAccounts(store_, messages_, loaded_) == LoadOutcome::Loaded;
}

bool CommandSession::Save() {
    // Commit is reached only after the write succeeds.
    if (WriteStoredAccounts(store_, messages_, loaded_) != SaveOutcome::Saved) return false;
    return Commit();
}

bool CommandSession::Finish() { return Commit(); }

// Shared by Save and Finish: a failed commit gets the same save-failed warning and returns false.
bool CommandSession::Commit() {
    if (store_.Commit()) return true;
    messages_.ShowMessage(kSaveFailedWarning, MessageIcon::Warning, MessageButtons::Ok,
                          kApplicationTitle);
    return false;
}

}  // namespace orvane
