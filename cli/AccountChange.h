// A command's change to the saved accounts: loaded, changed and saved in one transaction.
#pragma once

#include <functional>
#include <string>

#include "cli/Commands.h"

namespace orvane {

// Loads the saved accounts in one write transaction, lets `change` change the table, and saves
// it; returns the exit status. `change` returns the empty text once it changed the table, else
// the warning the command fails with, and then nothing is saved.
int ChangeSavedAccounts(CommandContext& context, const std::function<std::u16string()>& change);

}  // namespace orvane
