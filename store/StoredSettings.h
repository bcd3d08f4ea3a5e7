// Loading the account table from the settings store at start, and saving it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MessageBoxApi.h"
#include "platform/Registry.h"
#include "platform/RegistryApi.h"
#include "store/AccountText.h"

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
// Each names a file: the damaged one as it will be kept, or a journal that did not belong to the
// store as it was kept. (When the store cannot be read, or its place holds another program's
// file, the platform's registry gives the advice: RegistryApi::FailureAdvice and
// ForeignStoreAdvice.)
inline constexpr char16_t kLegacyUnreadableWarning[] =
    u"The older saved accounts under Software\\Orvne could not be read. They stay there as they "
    u"are; Orvane Config goes on with the accounts saved under Software\\Orvane.";
inline constexpr char16_t kChangedElsewhereQuestion[] =
    u"The saved accounts were changed by another program since Orvane Config started. Replace "
    u"them with this list?";
// Names the account whose record the account text cannot carry, and that nothing was written:
// `done` and `again` are the step's words ("saved" and "save", "exported" and "export").
std::u16string AccountNotWrittenWarning(const UnreadableRecord& record, std::u16string_view done,
                                        std::u16string_view again);
inline std::u16string AccountNotSavedWarning(const UnreadableRecord& record) {
    return AccountNotWrittenWarning(record, u"saved", u"save");
}
std::u16string DamagedStoreQuestion(const std::u16string& keptAs);
std::u16string StrayJournalNotice(const std::u16string& keptAs);

enum class LoadOutcome {
    Loaded,  // the table holds what the store held; the program goes on
    Ended,   // the user was told why the program cannot go on; it must end without its window
};

// The values the launcher reads, each as its type and bytes, or nullopt when absent: what the
// store held once the load was done, which a save must find there before it writes.
struct StoredValues {
    std::optional<RegValue> data, dataVersion, moveDone;
    // The account text `data` decrypts to, where the load or a save already had it, so that a
    // save that merges need not decrypt it again; empty otherwise (always in values just read).
    // Not compared: it says nothing that `data` does not.
    std::shared_ptr<const TextBlock> dataText;
    // Set when `data` holds Data's type but not its bytes, since EncryptText of `dataText` makes
    // them again byte for byte: over many accounts they are twice the text's size, and only a
    // save needs them, which makes them before it compares. Values are compared only with their
    // bytes.
    bool dataBytesLeftOut = false;

    bool operator==(const StoredValues& other) const {
        return data == other.data && dataVersion == other.dataVersion && moveDone == other.moveDone;
    }
};

// Resets the table and fills it from the store, moving legacy data first when that has not run
// yet. Shows the first-run notice or the invalid-data warning where they apply. When the store
// cannot be read, or is not ours, or is damaged and the user keeps it, it writes nothing, says so
// and returns Ended. `loaded` gets what the store held once the load was done; should another
// program have changed Data while the load ran, it holds the Data the table came from instead.
// `holdStore`, where given, is called once the store's file is found usable and before anything
// is read (a session's transaction begins there); false from it ends the load as a store that
// cannot be read does, with the advice for the store's last failure.
[[nodiscard]] LoadOutcome LoadStoredAccounts(RegistryApi& registry, MessageBoxApi& messages,
                                             StoredValues& loaded,
                                             const std::function<bool()>& holdStore = {});

// Lets the registry begin reading the saved accounts, which over many accounts take a while, as
// the program starts; LoadStoredAccounts then reads them as usual.
void ReadAheadStoredAccounts(RegistryApi& registry);

enum class SaveOutcome {
    Saved,     // the store holds the table
    Declined,  // the store held another program's change and the user kept it, or cancelled:
               // nothing written
    Refused,   // an account would not read back as it is; the user was told which: nothing written
    Failed,    // the user was told that the settings could not be saved
};

// Writes the table to the store and says what happened; it never ends the process. When the
// store no longer holds `loaded`, merges what it holds with the table, `loaded`'s Data being the
// list the table was loaded as: accounts changed differently on both sides are asked about (keep
// this window's versions, the other program's, or cancel), and where what it holds cannot be
// merged, asks whether to replace it, and on Yes takes that as `loaded`. Should a merged list not
// be saved, the table becomes it. Every outcome but Saved has been told to the user.
[[nodiscard]] SaveOutcome SaveStoredAccounts(RegistryApi& registry, MessageBoxApi& messages,
                                             StoredValues& loaded);

}  // namespace orvane
