// Loading and saving the account table through the registry wrappers.
#include "store/StoredSettings.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountMerge.h"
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

bool Reads(RegistryApi& registry, const std::u16string& name, const RegValue& expected) {
    std::optional<RegValue> stored;
    return RegReadValue(registry, kCurrentUser, kSettingsKey, name, stored) == ReadOutcome::Found &&
           stored == expected;
}

bool Reads(RegistryApi& registry, const std::u16string& name, const Bytes& expected) {
    return Reads(registry, name, RegValue{kRegBinary, expected});
}

// The bytes the load reads Data as: binary and not empty, else nothing.
ByteArray BinaryData(const std::optional<RegValue>& value) {
    if (!value || value->type != kRegBinary || value->data.empty()) return std::nullopt;
    return value->data;
}

bool HoldsAccountText(const ByteArray& data) {
    if (!data || data->size() <= 2) return false;
    const std::u16string text = DecryptText(data, GetPassPhrase());
    return text.size() >= 2 && text[0] == u'O' && text[1] == u'V';
}

// What this program itself puts in Data when it holds no accounts: nothing is lost in replacing it.
bool IsMarker(const std::optional<RegValue>& value) {
    if (!value) return true;
    const ByteArray data = BinaryData(value);
    return value->type == kRegBinary && (!data || data == kNothingMovedMarker ||
                                         data == kNoAccountsMarker || data == kInvalidDataMarker);
}

// Keeps a value that could not be read as accounts aside, type and bytes as they are, under
// DataInvalid, else DataInvalid2, 3, ...: the first free name, so that no earlier copy is ever
// replaced. A copy equal to one already kept is not made twice. False when the copy could not be
// made or the names could not be read: the original must then stay where it is.
bool SetAside(RegistryApi& registry, const RegValue& value) {
    for (int n = 1;; ++n) {
        const std::string number = n == 1 ? "" : std::to_string(n);
        const std::u16string name = kDataInvalid + std::u16string(number.begin(), number.end());
        std::optional<RegValue> kept;
        const ReadOutcome outcome = RegReadValue(registry, kCurrentUser, kSettingsKey, name, kept);
        if (outcome == ReadOutcome::Unreadable) return false;
        if (outcome == ReadOutcome::Found) {
            if (kept == value) return true;
            continue;
        }
        RegWriteValue(registry, kCurrentUser, kSettingsKey, name, value);
        return Reads(registry, name, value);
    }
}

// Takes away only what the move took over: the legacy Data it read, while the key still holds
// just that, and then the key, when nothing else is left in it. Any other value (a second list
// kept there, a copy an earlier version set aside, the user's own) stays, and so does its key.
void RemoveMovedLegacyData(RegistryApi& registry, const std::optional<RegValue>& moved) {
    std::optional<RegValue> still;
    if (moved &&
        RegReadValue(registry, kCurrentUser, kLegacySettingsKey, kData, still) ==
            ReadOutcome::Found &&
        still == moved) {
        RegDeleteValue(registry, kCurrentUser, kLegacySettingsKey, kData);
    }
    RegDeleteKeyIfEmpty(registry, kCurrentUser, kLegacySettingsKey);
}

enum class MoveOutcome {
    Done,              // VC = 1 written, or to be tried again at the next start
    LegacyUnreadable,  // the legacy key exists but could not be read: left as it is, no VC
    Unreadable,        // the current key could not be read or written: the start ends
};

// Everything the move decides on is read before anything is written. It never deletes or
// replaces what it could not read as accounts, nor accounts with older ones:
// - legacy Data of another type than binary stays in the legacy key, which is kept;
// - current Data that decrypts to account text is kept, and so is the legacy key beside it;
// - current Data of any other kind that the legacy Data replaces is first set aside.
// When the legacy data could not be stored, the legacy key, still whole, is left for the next
// start.
MoveOutcome MoveLegacySettings(RegistryApi& registry) {
    std::optional<RegValue> legacy;
    if (!Readable(RegReadValue(registry, kCurrentUser, kLegacySettingsKey, kData, legacy))) {
        return MoveOutcome::LegacyUnreadable;
    }
    std::optional<RegValue> current;
    if (!Readable(RegReadValue(registry, kCurrentUser, kSettingsKey, kData, current))) {
        return MoveOutcome::Unreadable;
    }
    const ByteArray legacyData = BinaryData(legacy);
    const bool legacyOfAnotherType = legacy && legacy->type != kRegBinary;
    const bool keepLegacyKey =
        legacyOfAnotherType || (legacyData && HoldsAccountText(BinaryData(current)));
    if (legacyData && !keepLegacyKey) {
        if (!IsMarker(current) && !SetAside(registry, *current)) return MoveOutcome::Unreadable;
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, legacyData);
        if (!Reads(registry, kData, *legacyData)) return MoveOutcome::Unreadable;
    } else if (!current) {
        // Without legacy data to move, a Data value saved since is kept: only an empty key gets
        // the marker.
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, kNothingMovedMarker);
        // Without the marker the move is simply tried again at the next start.
        if (!Reads(registry, kData, kNothingMovedMarker)) return MoveOutcome::Done;
    }
    RegWriteDword(registry, kCurrentUser, kSettingsKey, kMoveDone, 1);
    if (!keepLegacyKey) RemoveMovedLegacyData(registry, legacy);
    registry.DeleteKey(kLocalMachine, kLegacySettingsKey);
    return MoveOutcome::Done;
}

using ValueSlot = std::pair<const char16_t*, std::optional<RegValue>*>;

ReadOutcome ReadValues(RegistryApi& registry, std::initializer_list<ValueSlot> slots) {
    for (const auto& [name, value] : slots) {
        if (!Readable(RegReadValue(registry, kCurrentUser, kSettingsKey, name, *value))) {
            return ReadOutcome::Unreadable;
        }
    }
    return ReadOutcome::Found;
}

ReadOutcome ReadStoredValues(RegistryApi& registry, StoredValues& values) {
    return ReadValues(registry, {{kData, &values.data},
                                 {kDataVersion, &values.dataVersion},
                                 {kMoveDone, &values.moveDone}});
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
            messages.ShowMessage(registry.ForeignStoreAdvice(check.path), MessageIcon::Warning,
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

// A write transaction for as long as it lives, where the store has them.
class WriteTransaction {
  public:
    explicit WriteTransaction(RegistryApi& registry)
        : registry_(registry), open_(registry.BeginWriteTransaction() == kRegOk) {}
    ~WriteTransaction() { End(); }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool IsOpen() const { return open_; }
    // False when what was written since the begin was not kept.
    bool End() {
        if (!open_) return true;
        open_ = false;
        return registry_.EndWriteTransaction() == kRegOk;
    }

  private:
    RegistryApi& registry_;
    bool open_;
};

struct Notice {
    const char16_t* text;
    MessageIcon icon;
};

}  // namespace

std::u16string AccountNotWrittenWarning(const UnreadableRecord& record, std::u16string_view done,
                                        std::u16string_view again) {
    // A U+0000 would end the message where it stands.
    std::u16string login = record.login;
    std::replace(login.begin(), login.end(), u'\0', u'\uFFFD');
    const std::u16string nothing = u" Nothing was " + std::u16string(done) + u".";
    const std::u16string then = u", then " + std::u16string(again) + u" again.";
    switch (record.fault) {
        case RecordFault::EmptyPassword:
            return u"The account " + login +
                   u" has no password, and an account without one cannot be " +
                   std::u16string(done) + u"." + nothing + u" Give it a password or delete it" +
                   then;
        case RecordFault::ZeroCharacter:
            return u"The account " + login + u" holds the character U+0000, which cannot be " +
                   std::u16string(done) + u"." + nothing + u" Change or delete that account" + then;
        case RecordFault::Other:
            break;
    }
    return u"The account " + login + u" would not read back as it is." + nothing +
           u" Change or delete that account" + then;
}

std::u16string DamagedStoreQuestion(const std::u16string& keptAs) {
    return u"The file that holds the saved accounts is damaged. Start with an empty list? The "
           u"damaged file is kept as " +
           keptAs + u".";
}

std::u16string StrayJournalNotice(const std::u16string& keptAs) {
    return u"A journal file that did not belong to the saved accounts was found beside them. It "
           u"was set aside, unused, as " +
           keptAs + u"; the saved accounts are read as they are.";
}

namespace {

// Data's bytes read again, where the text decrypted in their place does not make them again byte
// for byte: they are what the table came from only when they decrypt to the same text. Otherwise
// another program wrote Data in between, which a save must see as a change: Data is then taken as
// holding no bytes at all, and the save merges with the text. False when Data could not be read.
bool ReadDataAgain(RegistryApi& registry, const TextBlock& text, std::optional<RegValue>& data) {
    if (!Readable(RegReadValue(registry, kCurrentUser, kSettingsKey, kData, data))) return false;
    if (!data || data->type != kRegBinary ||
        DecryptText(data->data, GetPassPhrase()) != text.View()) {
        data = RegValue{kRegBinary, Bytes()};
    }
    return true;
}

// The load's reads and writes, in the writers' turn. False when the store could not be read or
// written; the notices to show once the turn is over are added to `notices`.
bool LoadInWritersTurn(RegistryApi& registry, StoredValues& loaded, std::vector<Notice>& notices) {
    std::int32_t moveDone = 0;
    if (!Readable(
            RegCheckedReadDword(registry, kCurrentUser, kSettingsKey, kMoveDone, 0, moveDone))) {
        return false;
    }
    if (moveDone == 0) {
        switch (MoveLegacySettings(registry)) {
            case MoveOutcome::Done:
                break;
            case MoveOutcome::LegacyUnreadable:
                notices.push_back({kLegacyUnreadableWarning, MessageIcon::Warning});
                break;
            case MoveOutcome::Unreadable:
                return false;
        }
    }

    // Data is read into a block of its own and decrypted there, the text taking the bytes' place:
    // over many accounts they run to megabytes, and are never held beside the text.
    auto block = std::make_shared<TextBlock>();
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    const ReadOutcome read = RegReadValueInto(registry, kCurrentUser, kSettingsKey, kData, type,
                                              size, [&block](std::uint32_t room) {
                                                  *block = TextBlock::ForBytes(room);
                                                  return block->Bytes();
                                              });
    if (!Readable(read)) return false;
    const bool found = read == ReadOutcome::Found;
    const auto bytesRead = [&] {
        const std::uint8_t* bytes = block->Bytes();
        return RegValue{type, Bytes(bytes, bytes + size)};
    };
    std::optional<RegValue> data;
    bool bytesMadeAgain = false;
    if (!found || (type == kRegBinary && size <= 2)) {
        if (found) data = bytesRead();
        notices.push_back({kFirstRunNotice, MessageIcon::Information});
    } else if (type != kRegBinary) {
        // Read as no accounts, and left as it is until a save replaces it: kept aside first, so
        // that the save does not take the only copy.
        data = bytesRead();
        if (!SetAside(registry, *data)) return false;
        notices.push_back({kFirstRunNotice, MessageIcon::Information});
    } else if (DecryptTextInPlace(*block, size, GetPassPhrase(), bytesMadeAgain) &&
               IsAccountText(block->View())) {
        std::shared_ptr<const TextBlock> text = std::move(block);
        ParseAccountText(text);
        // Kept for a save that merges: the list the table came from, without decrypting again.
        // The table views the same text.
        loaded.dataText = text;
        if (bytesMadeAgain) {
            data = RegValue{kRegBinary, Bytes()};
        } else if (!ReadDataAgain(registry, *text, data)) {
            return false;
        }
    } else {
        bytesMadeAgain = false;
        // Decrypting changed the bytes read: the unreadable ones are read again to be set aside
        // rather than lost, as they may still be recoverable. Data is replaced only once the copy
        // is known to be there; a start that cannot store the copy ends, or the next save would
        // replace the only one.
        block.reset();
        if (!Readable(RegReadValue(registry, kCurrentUser, kSettingsKey, kData, data)))
            return false;
        const bool marked = data && data->type == kRegBinary && data->data == kInvalidDataMarker;
        if (data && !marked && !SetAside(registry, *data)) return false;
        data = RegValue{kRegBinary, kInvalidDataMarker};
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, kInvalidDataMarker);
        notices.push_back({kInvalidDataWarning, MessageIcon::Warning});
    }

    // What a save compares with: the store as the load leaves it, but Data as the table came
    // from it. Data written by another program since it was read is not what the table holds,
    // so the save must see it as a change; it is read again only where the bytes are needed and
    // the text does not make them again (ReadDataAgain). Nor are its bytes kept where it does.
    loaded.data = std::move(data);
    loaded.dataBytesLeftOut = bytesMadeAgain;
    return Readable(
        ReadValues(registry, {{kDataVersion, &loaded.dataVersion}, {kMoveDone, &loaded.moveDone}}));
}

}  // namespace

void ReadAheadStoredAccounts(RegistryApi& registry) {
    registry.ReadAhead(kCurrentUser, kSettingsKey, kData);
}

LoadOutcome LoadStoredAccounts(RegistryApi& registry, MessageBoxApi& messages, StoredValues& loaded,
                               const std::function<bool()>& holdStore) {
    ResetAccountTable();
    loaded = {};

    if (!StoreUsable(registry, messages)) return LoadOutcome::Ended;
    if (holdStore && !holdStore()) return CannotRead(registry, messages);

    // The other writers wait while the load reads and writes (the move, the markers), so that
    // none of their writes lands between a read and the write that depends on it. The notices
    // wait until the store is read and written, and the turn is over: what another program
    // stores while one is open is then neither overwritten nor taken for what this start saw.
    std::vector<Notice> notices;
    if (registry.BeginWritersTurn() != kRegOk) return CannotRead(registry, messages);
    const bool read = LoadInWritersTurn(registry, loaded, notices);
    registry.EndWritersTurn();
    if (!read) return CannotRead(registry, messages);

    for (const Notice& notice : notices) {
        messages.ShowMessage(notice.text, notice.icon, MessageButtons::Ok, kApplicationTitle);
    }
    return LoadOutcome::Loaded;
}

namespace {

// Which Data values a merge reads as no accounts at all.
enum class EmptyWhen {
    AnyMarker,   // the list a window loaded: it started empty from every marker, and from none
    SavedEmpty,  // the store's list now: only a save of no accounts says they were all removed;
                 // the other markers (nothing moved, unreadable data) and no value say nothing of
                 // what became of them
};

// The accounts a Data value holds, for the merge, viewing `text`, which gets the decrypted text.
// False when it is not a list of accounts: of another type, not account text, or a marker that
// `empty` does not take as none.
bool MergeableAccounts(const std::optional<RegValue>& value, EmptyWhen empty, std::u16string& text,
                       AccountList& accounts) {
    accounts.clear();
    if (IsMarker(value)) {
        return empty == EmptyWhen::AnyMarker ||
               (value && value->type == kRegBinary && value->data == kNoAccountsMarker);
    }
    const ByteArray data = BinaryData(value);
    if (!data || data->size() <= 2) return false;
    text = DecryptText(data, GetPassPhrase());
    std::optional<AccountList> read = AccountsInText(text);
    if (!read) return false;
    accounts = std::move(*read);
    return true;
}

// The accounts the table was loaded as, as MergeableAccounts reads them, from the text the load or
// the last save kept where there is one (it views that), else from `loaded`'s Data.
bool LoadedAccounts(const StoredValues& loaded, std::u16string& text, AccountList& accounts) {
    if (!loaded.dataText)
        return MergeableAccounts(loaded.data, EmptyWhen::AnyMarker, text, accounts);
    std::optional<AccountList> read = AccountsInText(loaded.dataText->View());
    if (!read) return false;
    accounts = std::move(*read);
    return true;
}

// The table's live accounts, viewing the table.
AccountList LiveAccounts() {
    AccountList accounts;
    accounts.reserve(static_cast<std::size_t>(AccountCount + 1));
    ForEachLiveAccount([&accounts](const AccountRecord& entry) { accounts.push_back(entry); });
    return accounts;
}

// `accounts` may view the table itself: the new table is made apart first.
void ReplaceTable(const AccountList& accounts) {
    AccountTable table;
    table.Resize(0);
    for (const AccountRecord& record : accounts) table.Append(record.Login, record.Password);
    ResetAccountTable();
    if (table.size() == 0) return;
    AccountCount = static_cast<std::int32_t>(table.size()) - 1;
    Accounts = std::move(table);
}

// Data's bytes where the load left them out.
void MakeLeftOutBytes(StoredValues& loaded) {
    if (!loaded.dataBytesLeftOut) return;
    loaded.dataBytesLeftOut = false;
    if (!loaded.data || !loaded.dataText) return;
    // Should the cipher refuse, the bytes stay empty: the save then asks before it replaces Data.
    if (ByteArray bytes = EncryptText(loaded.dataText->View(), GetPassPhrase())) {
        loaded.data->data = std::move(*bytes);
    }
}

// Whether Data is, without reading its bytes, another type or length than the load left, or gone:
// a look before the save's transaction. False where the store cannot say.
bool DataPlainlyChanged(RegistryApi& registry, const StoredValues& loaded) {
    RegKey key = kNoKey;
    std::uint32_t type = 0, size = 0;
    RegStatus status = registry.OpenKey(kCurrentUser, kSettingsKey, key);
    if (status == kRegOk) status = registry.QueryValue(key, kData, type, nullptr, size);
    registry.CloseKey(key);
    if (status == kRegNotFound) return loaded.data.has_value();
    return status == kRegOk &&
           (!loaded.data || loaded.data->type != type || loaded.data->data.size() != size);
}

// The bytes a save writes for the table. A text the cipher refuses gives none: an empty value
// would replace the stored accounts and read back as "nothing", indistinguishable from a save
// that took.
ByteArray StoredForm(const std::u16string& text) {
    return text != u"OV" ? EncryptText(text, GetPassPhrase()) : kNoAccountsMarker;
}

}  // namespace

// On the SQLite store the compare and the write are one transaction, taken before the compare,
// so that no other writer comes between them; on the Windows registry the transaction is the
// writers' turn, which keeps this program's other writers out the same way. Nothing is ever
// asked inside it: the lock would keep every other program (the launcher included) waiting for
// as long as the box is open.
//
// When the store no longer holds what the load left, another program saved meanwhile. Its list
// (theirs), the list the window loaded (from the Data the load remembered) and the table are
// merged, and the merge is written in the same transaction. Accounts changed differently on both
// sides are asked about once the transaction has ended; the answers apply to the next round,
// which merges again against whatever the store holds by then, and asks again only about
// conflicts not yet answered. Where theirs or the loaded list cannot be merged, the user is asked
// whether to replace what the store holds, and a Yes takes that as what may be replaced.
SaveOutcome SaveStoredAccounts(RegistryApi& registry, MessageBoxApi& messages,
                               StoredValues& loaded) {
    MakeLeftOutBytes(loaded);
    std::u16string text = BuildAccountText();
    // What the next load would read otherwise than the table holds is never written: it would
    // lose that account, or the one after it, and the save would look as if it took.
    if (const std::optional<UnreadableRecord> unreadable = FirstRecordNotReadBack(text)) {
        messages.ShowMessage(AccountNotSavedWarning(*unreadable), MessageIcon::Warning,
                             MessageButtons::Ok, kApplicationTitle);
        return SaveOutcome::Refused;
    }
    // Encrypting is the longest part of a save. It is done before the transaction, so that other
    // writers wait less, unless Data plainly is not what the load left: then another program
    // saved, and what is written is the merge's text, encrypted in the transaction.
    ByteArray data;
    if (!DataPlainlyChanged(registry, loaded)) data = StoredForm(text);
    ConflictAnswers answers;
    bool saved = false;
    for (;;) {
        WriteTransaction transaction(registry);
        if (!transaction.IsOpen() && registry.LastFailure().status == kRegBusy) {
            // Another writer kept the store past the wait: nothing written, and the user told why.
            messages.ShowMessage(registry.FailureAdvice(registry.LastFailure()),
                                 MessageIcon::Warning, MessageButtons::Ok, kApplicationTitle);
            return SaveOutcome::Failed;
        }
        StoredValues now;
        if (!transaction.IsOpen() || !Readable(ReadStoredValues(registry, now))) break;
        // The store's list, the loaded one and the table's, viewing these texts and the table.
        std::u16string theirText, baseText;
        AccountList theirs, base, merged;
        bool mergedHere = false;
        if (now != loaded) {
            const AccountList mine = LiveAccounts();
            // Lists that are no accounts, or hold two under one login, cannot be merged.
            std::optional<MergedAccounts> merge;
            if (MergeableAccounts(now.data, EmptyWhen::SavedEmpty, theirText, theirs) &&
                LoadedAccounts(loaded, baseText, base)) {
                merge = MergeAccounts(theirs, base, mine, answers);
            }
            if (!merge) {
                transaction.End();
                if (messages.ShowMessage(kChangedElsewhereQuestion, MessageIcon::Question,
                                         MessageButtons::YesNoDefaultNo,
                                         kApplicationTitle) != MessageAnswer::Yes) {
                    return SaveOutcome::Declined;
                }
                loaded = now;
                continue;
            }
            if (!merge->unanswered.empty()) {
                transaction.End();
                const MessageAnswer answer = messages.ShowMessage(
                    ConflictQuestion(merge->unanswered), MessageIcon::Question,
                    MessageButtons::YesNoCancelDefaultCancel, kApplicationTitle);
                if (answer != MessageAnswer::Yes && answer != MessageAnswer::No) {
                    return SaveOutcome::Declined;
                }
                for (const std::u16string& key : merge->unansweredKeys) {
                    answers[key] = answer == MessageAnswer::Yes ? ConflictChoice::Mine
                                                                : ConflictChoice::Theirs;
                }
                continue;
            }
            merged = std::move(merge->accounts);
            mergedHere = true;
            loaded = now;
            text = AccountTextOf(merged);
            data.reset();
            // The other program's accounts were read as a load reads them, which takes some the
            // format cannot carry back (an empty password): the merge is checked as the table is.
            if (const auto unreadable = FirstRecordNotReadBack(text, merged)) {
                transaction.End();
                messages.ShowMessage(AccountNotSavedWarning(*unreadable), MessageIcon::Warning,
                                     MessageButtons::Ok, kApplicationTitle);
                return SaveOutcome::Refused;
            }
        }
        if (!data) data = StoredForm(text);
        if (!data) break;
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, kData, data);
        if (text != u"OV") RegWriteDword(registry, kCurrentUser, kSettingsKey, kDataVersion, 1);
        if (transaction.End()) {
            const bool dataKept =
                RegReadBinary(registry, kCurrentUser, kSettingsKey, kData, {}) == data;
            const bool versionKept =
                text != u"OV" &&
                RegReadDword(registry, kCurrentUser, kSettingsKey, kDataVersion, 0) == 1;
            saved = dataKept && (text == u"OV" || versionKept);
            // A write that took is this program's own: the next save must not ask about it as
            // another program's change.
            if (dataKept) {
                loaded.data = RegValue{kRegBinary, *data};
                loaded.dataText = text != u"OV" ? std::make_shared<const TextBlock>(text) : nullptr;
            }
            if (versionKept) loaded.dataVersion = RegValue{kRegDword, {1, 0, 0, 0}};
        }
        // Should the save not take, the table becomes the merged list: the next save starts from
        // it, and compares with what the store held now. (After a save that took, the window or
        // the command ends.)
        if (mergedHere && !saved) ReplaceTable(merged);
        break;
    }

    if (saved) return SaveOutcome::Saved;
    messages.ShowMessage(kSaveFailedWarning, MessageIcon::Warning, MessageButtons::Ok,
                         kApplicationTitle);
    return SaveOutcome::Failed;
}

}  // namespace orvane
