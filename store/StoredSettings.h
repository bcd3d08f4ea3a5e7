// Loading the account table from the settings store at start, and saving it.
#pragma once

#include "platform/MessageBoxApi.h"
#include "platform/ProcessControl.h"
#include "platform/RegistryApi.h"

namespace orvane {

// Where the launcher finds the accounts, under the current user; and the older key whose data
// the first start moves over.
inline constexpr char16_t kSettingsKey[] = u"Software\\Orvane";
inline constexpr char16_t kLegacySettingsKey[] = u"Software\\Orvne";

inline constexpr char16_t kFirstRunNotice[] =
    u"You *must* disable the 'Sign me in when Skype starts' feature in Skype, otherwise Orvane "
    u"will not function correctly!";
inline constexpr char16_t kInvalidDataWarning[] =
    u"Protected data is invalid. You have to re-add all accounts.";
inline constexpr char16_t kSaveFailedWarning[] = u"Settings could not be saved.";

// Resets the table and fills it from the store, moving legacy data first when that has not run
// yet. Shows the first-run notice or the invalid-data warning where they apply.
void LoadStoredAccounts(RegistryApi& registry, MessageBoxApi& messages);

// Writes the table to the store and ends the process. Returns only when the store does not hold
// what was written, after telling the user, so that the window can stay open.
void SaveStoredAccounts(RegistryApi& registry, MessageBoxApi& messages, ProcessControl& process);

}  // namespace orvane
