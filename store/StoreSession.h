// A front's hold on the store from the load to the save: the window's, or one command's.
#pragma once

#include <memory>

#include "platform/MessageBoxApi.h"
#include "platform/RegistryApi.h"
#include "store/StoredSettings.h"

namespace orvane {

class OneTransactionRegistry;
class ReadOnlyRegistry;

// How the session holds the store between its load and its save.
enum class StoreHold {
    // The window: the load in the writers' turn, each save in write transactions of its own, so
    // that the user can be asked between them and other programs write while the window is open.
    EachStep,
    // A command that writes: one write transaction, begun once the store's file is found usable
    // and committed by a save that took; nothing another writer does comes in between, and a
    // command that fails keeps nothing, not even what the load wrote (the legacy move).
    OneTransaction,
    // A command that only reads: one read transaction, no write lock; what the load writes is kept
    // in memory only, and a store that is not there is not created (it reads as no accounts).
    ReadOnly,
};

class StoreSession {
  public:
    StoreSession(RegistryApi& store, MessageBoxApi& messages, StoreHold hold);
    ~StoreSession();
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    // Fills the account table from the store (LoadStoredAccounts). Ended when the store cannot
    // be used, or cannot be held as `hold` says: the messages have said why.
    [[nodiscard]] LoadOutcome Load();

    // Saves the table (SaveStoredAccounts); in one transaction, commits it too, and says so when
    // the commit fails. Never ends the process: that is the window's to do. A ReadOnly session
    // writes nothing and answers Failed.
    [[nodiscard]] SaveOutcome Save();

  private:
    // The registry the load and the save go through.
    RegistryApi& Through();

    RegistryApi& store_;
    MessageBoxApi& messages_;
    StoreHold hold_;
    std::unique_ptr<OneTransactionRegistry> transaction_;
    std::unique_ptr<ReadOnlyRegistry> reading_;
    // What the store held once the load was done: a save that finds something else merges.
    StoredValues loaded_;
};

}  // namespace orvane
