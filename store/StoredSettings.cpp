// Loading and saving the account table through the registry wrappers.
#include "store/StoredSettings.h"

#include <string>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"

namespace orvane {

namespace {

constexpr char16_t kData[] = u"Data";
constexpr char16_t kDataInvalid[] = u"DataInvalid";
constexpr char16_t kDataVersion[] = u"DataVersion";
constexpr char16_t kMoveDone[] = u"VC";

// Markers in Data, all bytes zero: 1 = nothing moved from the legacy key, 2 = saved without
// accounts, 4 = the stored data was found unreadable.
const Bytes kNothingMovedMarker(1, 0);
const Bytes kNoAccountsMarker(2, 0);
const Bytes kInvalidDataMarker(4, 0);

// The store's answer to one read the load decides on; Unreadable stops the load.
bool Readable(ReadOutcome outcome) { return outcome != ReadOutcome::Unreadable; }

bool Reads(RegistryApi& registry, const std::u16string& name, const Bytes& expected) {
    ByteArray stored;
    return RegCheckedReadBinary(registry, kCurrentUser, kSettingsKey, name, {}, stored) ==
               ReadOutcome::Found &&
           stored == expected;
}

// Everything the move decides on is read before anything is written. Returns false, having
// written nothing, when one of those reads could not be done, and also when the legacy data
// could not be stored: the legacy key, still whole, is then left for the next start.
bool MoveLegacySettings(RegistryApi& registry) {
    ByteArray legacy;
    if (!Readable(
            RegCheckedReadBinary(registry, kCurrentUser, kLegacySettingsKey, kData, {}, legacy))) {
        return false;
    }
    if (legacy) {
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, legacy);
        if (!Reads(registry, kData, *legacy)) return false;
    } else {
        ByteArray current;
        if (!Readable(
                RegCheckedReadBinary(registry, kCurrentUser, kSettingsKey, kData, {}, current))) {
            return false;
        }
        // Without legacy data, a Data value saved since is kept: only an empty key gets the marker.
        if (!current) {
            RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, kNothingMovedMarker);
            // Without the marker the move is simply tried again at the next start.
            if (!Reads(registry, kData, kNothingMovedMarker)) return true;
        }
    }
    RegWriteDword(registry, kCurrentUser, kSettingsKey, kMoveDone, 1);
    registry.DeleteKey(kCurrentUser, kLegacySettingsKey);
    registry.DeleteKey(kLocalMachine, kLegacySettingsKey);
    return true;
}

// The advice names what failed last in the platform's own words: a busy file, a key or file the
// user may not read, ...
LoadOutcome CannotRead(RegistryApi& registry, MessageBoxApi& messages) {
    messages.ShowMessage(registry.FailureAdvice(registry.LastFailure()), MessageIcon::Warning,
                         MessageButtons::Ok, kApplicationTitle);
    return LoadOutcome::Ended;
}

// Whether the start may read the store at all: a damaged file is set aside only when the user
// agrees to start with an empty list.
bool StoreUsable(RegistryApi& registry, MessageBoxApi& messages) {
    const StoreCheck check = registry.CheckUserStore();
    if (!check.strayJournalKeptAs.empty()) {
        messages.ShowMessage(StrayJournalNotice(check.strayJournalKeptAs), MessageIcon::Warning,
                             MessageButtons::Ok, kApplicationTitle);
    }
    switch (check.condition) {
        case StoreCondition::Sound:
            return true;
        case StoreCondition::Foreign:
            messages.ShowMessage(ForeignStoreWarning(check.path), MessageIcon::Warning,
                                 MessageButtons::Ok, kApplicationTitle);
            return false;
        case StoreCondition::Damaged:
            if (messages.ShowMessage(DamagedStoreQuestion(check.path), MessageIcon::Question,
                                     MessageButtons::YesNo,
                                     kApplicationTitle) != MessageAnswer::Yes) {
                return false;
            }
            if (registry.SetAsideUserStore()) return true;
            break;
        case StoreCondition::Unreadable:
            break;
    }
    CannotRead(registry, messages);
    return false;
}

}  // namespace

std::u16string DamagedStoreQuestion(const std::u16string& keptAs) {
    return u"The file that holds the saved accounts is damaged. Start with an empty list? The "
           u"damaged file is kept as " +
           keptAs + u".";
}

std::u16string ForeignStoreWarning(const std::u16string& file) {
    return file +
           u" is not Orvane Config's settings file. Move it away or set ORVANE_USER_STORE to "
           u"another file, then start Orvane Config again.";
}

std::u16string StrayJournalNotice(const std::u16string& keptAs) {
    return u"A journal file that did not belong to the saved accounts was found beside them. It "
           u"was set aside, unused, as " +
           keptAs + u"; the saved accounts are read as they are.";
}

LoadOutcome LoadStoredAccounts(RegistryApi& registry, MessageBoxApi& messages) {
    const ByteArray readDefault = kNothingMovedMarker;
    ResetAccountTable();

    if (!StoreUsable(registry, messages)) return LoadOutcome::Ended;

    std::int32_t moveDone = 0;
    if (!Readable(
            RegCheckedReadDword(registry, kCurrentUser, kSettingsKey, kMoveDone, 0, moveDone))) {
        return CannotRead(registry, messages);
    }
    if (moveDone == 0 && !MoveLegacySettings(registry)) return CannotRead(registry, messages);

    ByteArray data;
    if (!Readable(
            RegCheckedReadBinary(registry, kCurrentUser, kSettingsKey, kData, readDefault, data))) {
        return CannotRead(registry, messages);
    }
    if (data->size() <= 2) {
        messages.ShowMessage(kFirstRunNotice, MessageIcon::Information, MessageButtons::Ok,
                             kApplicationTitle);
        return LoadOutcome::Loaded;
    }

    if (!ParseAccountText(DecryptText(data, GetPassPhrase()))) {
        // The unreadable bytes are set aside rather than lost: they may still be recoverable.
        // Data is replaced only once the copy is known to be there; a start that cannot store
        // the copy ends, or the next save would replace the only one. The writes come before
        // the warning, so that nothing saved elsewhere while it is open is overwritten.
        if (*data != kInvalidDataMarker) {
            RegWriteBinary(registry, kCurrentUser, kSettingsKey, kDataInvalid, data);
            if (!Reads(registry, kDataInvalid, *data)) return CannotRead(registry, messages);
        }
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, kInvalidDataMarker);
        messages.ShowMessage(kInvalidDataWarning, MessageIcon::Warning, MessageButtons::Ok,
                             kApplicationTitle);
    }
    return LoadOutcome::Loaded;
}

void SaveStoredAccounts(RegistryApi& registry, MessageBoxApi& messages, ProcessControl& process) {
    const std::u16string text = BuildAccountText();
    bool saved = false;
    if (text != u"OV") {
        // A text the cipher refuses is not written: an empty value would replace the stored
        // accounts and read back as "nothing", indistinguishable from a save that took.
        if (const ByteArray data = EncryptText(text, GetPassPhrase())) {
            RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, data);
            RegWriteDword(registry, kCurrentUser, kSettingsKey, kDataVersion, 1);
            saved = RegReadBinary(registry, kCurrentUser, kSettingsKey, kData, {}) == data &&
                    RegReadDword(registry, kCurrentUser, kSettingsKey, kDataVersion, 0) == 1;
        }
    } else {
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, kNoAccountsMarker);
        saved = RegReadBinary(registry, kCurrentUser, kSettingsKey, kData, {}) == kNoAccountsMarker;
    }

    if (saved) process.EndProcess();
    messages.ShowMessage(kSaveFailedWarning, MessageIcon::Warning, MessageButtons::Ok,
                         kApplicationTitle);
}

}  // namespace orvane
