// The account table for one command: loaded and saved as the window does, in one transaction.
#pragma once

#include "cli/ConsoleMessages.h"
#include "cli/OneTransactionRegistry.h"
#include "store/StoredSettings.h"

namespace orvane {

class CommandSession {
  public:
    CommandSession(RegistryApi& store, ConsoleMessages& messages)
        : store_(store), messages_(messages) {}

    // Fills the table from the store (LoadStoredAccounts). False when the store cannot be used:
    // the messages have said why, and nothing will be kept.
    bool Load();

    // Saves the table (WriteStoredAccounts) and keeps it. False, after saying so, when the store
    // does not hold it.
    bool Save();

    // Keeps what the load itself wrote (the legacy move, a value set aside), as a start of the
    // window does, for a command that changes nothing. False, after saying so, when it was not
    // kept.
    bool Finish();

  private:
    bool Commit();

    OneTransactionRegistry store_;
    ConsoleMessages& messages_;
    StoredValues loaded_;
};

}  // namespace orvane
