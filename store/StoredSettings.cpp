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

void MoveLegacySettings(RegistryApi& registry) {
    const ByteArray legacy = RegReadBinary(registry, kCurrentUser, kLegacySettingsKey, kData, {});
    if (legacy) {
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, legacy);
    } else if (!RegReadBinary(registry, kCurrentUser, kSettingsKey, kData, {})) {
        // Without legacy data, a Data value saved since is kept: only an empty key gets the marker.
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, kNothingMovedMarker);
    }
    RegWriteDword(registry, kCurrentUser, kSettingsKey, kMoveDone, 1);
    registry.DeleteKey(kCurrentUser, kLegacySettingsKey);
    registry.DeleteKey(kLocalMachine, kLegacySettingsKey);
}

}  // namespace

void LoadStoredAccounts(RegistryApi& registry, MessageBoxApi& messages) {
    const ByteArray readDefault = kNothingMovedMarker;
    ResetAccountTable();

    if (RegReadDword(registry, kCurrentUser, kSettingsKey, kMoveDone, 0) == 0) {
        MoveLegacySettings(registry);
    }

    const ByteArray data = RegReadBinary(registry, kCurrentUser, kSettingsKey, kData, readDefault);
    if (data->size() <= 2) {
        messages.ShowMessage(kFirstRunNotice, MessageIcon::Information, MessageButtons::Ok,
                             kApplicationTitle);
        return;
    }

    if (!ParseAccountText(DecryptText(data, GetPassPhrase()))) {
        messages.ShowMessage(kInvalidDataWarning, MessageIcon::Warning, MessageButtons::Ok,
                             kApplicationTitle);
        // The unreadable bytes are set aside rather than lost: they may still be recoverable.
        if (*data != kInvalidDataMarker) {
            RegWriteBinary(registry, kCurrentUser, kSettingsKey, kDataInvalid, data);
        }
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, kInvalidDataMarker);
    }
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
