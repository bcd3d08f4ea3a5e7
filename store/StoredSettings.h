// Loading the account table from the settings store at start, and saving it.
#pragma once

#include <string>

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
// Each names a file: the damaged one as it will be kept, the one at the store's place, or a
// journal that did not belong to the store as it was kept. (When the store cannot be read, the
// platform's registry gives the advice: RegistryApi::FailureAdvice.)
std::u16string DamagedStoreQuestion(const std::u16string& keptAs);
std::u16string ForeignStoreWarning(const std::u16string& file);
std::u16string StrayJournalNotice(const std::u16string& keptAs);

enum class LoadOutcome {
    Loaded,  // the table holds what the store held; the program goes on
    Ended,   // the user was told why the program cannot go on; it must end without its window
};

// Resets the table and fills it from the store, moving legacy data first when that has not run
// yet. Shows the first-run notice or the invalid-data warning where they apply. When the store
// cannot be read, or is not ours, or is damaged and the user keeps it, it writes nothing, says so
// and returns Ended.
[[nodiscard]] LoadOutcome LoadStoredAccounts(RegistryApi& registry, MessageBoxApi& messages);

// Writes the table to the store and ends the process. Returns only when the store does not hold
// what was written, after telling the user, so that the window can stay open.
void SaveStoredAccounts(RegistryApi& registry, MessageBoxApi& messages, ProcessControl& process);

}  // namespace orvane
