// The account table for a command that only reads: loaded as the window does, the store left as
// it was.
#pragma once

#include "cli/ConsoleMessages.h"
#include "cli/ReadOnlyRegistry.h"
#include "store/StoredSettings.h"

namespace orvane {

// The load runs in one read transaction (ReadOnlyRegistry), so it needs no write lock and works on
// a store that may not be written; what it would write is not stored, and a store that is not
// there is not created: it reads as an empty list.
class ReadingSession {
  public:
    ReadingSession(RegistryApi& store, ConsoleMessages& messages)
        : store_(store), messages_(messages) {}

    // Fills the table from the store (LoadStoredAccounts). False when the store cannot be read:
    // the messages have said why.
    bool Load();

  private:
    ReadOnlyRegistry store_;
    ConsoleMessages& messages_;
};

}  // namespace orvane
