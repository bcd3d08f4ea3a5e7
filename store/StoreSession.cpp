// The store's load and save for the window and for the commands, each held as it needs.
#include "store/StoreSession.h"

#include "store/OneTransactionRegistry.h"
#include "store/ReadOnlyRegistry.h"

namespace orvane {

StoreSession::StoreSession(RegistryApi& store, MessageBoxApi& messages, StoreHold hold)
    : store_(store), messages_(messages), hold_(hold) {
    if (hold == StoreHold::OneTransaction) {
        transaction_ = std::make_unique<OneTransactionRegistry>(store);
    }
    if (hold == StoreHold::ReadOnly) reading_ = std::make_unique<ReadOnlyRegistry>(store);
}

StoreSession::~StoreSession() = default;

RegistryApi& StoreSession::Through() {
    if (transaction_) return *transaction_;
    if (reading_) return *reading_;
    return store_;
}

LoadOutcome StoreSession::Load() {
    // The hold begins once the file is known usable: a damaged one may still be set aside, and
    // a file that is not the store's is never locked.
    const auto begin = [this] {
        if (transaction_) return transaction_->Begin();
        if (reading_) return reading_->BeginReading();
        return true;
    };
    return LoadStoredAccounts(Through(), messages_, loaded_, begin);
}

SaveOutcome StoreSession::Save() {
    if (hold_ == StoreHold::ReadOnly) return SaveOutcome::Failed;
    const SaveOutcome outcome = SaveStoredAccounts(Through(), messages_, loaded_);
    if (outcome != SaveOutcome::Saved || !transaction_ || transaction_->Commit()) return outcome;
    messages_.ShowMessage(kSaveFailedWarning, MessageIcon::Warning, MessageButtons::Ok,
                          kApplicationTitle);
    return SaveOutcome::Failed;
}

}  // namespace orvane
