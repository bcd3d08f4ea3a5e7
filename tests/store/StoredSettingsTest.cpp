// Loading, moving and saving the account table against the real settings store.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/CRijndael.h"
#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"
#include "tests/support/FailingRegistry.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using testing::FailingRegistry;
using testing::RegistryFault;
using testing::ScriptedToolkit;
using testing::SettingsKeys;
using testing::TestStore;

// Read() passes this as its default, so a result equal to it means the value was missing; a
// zero-length value also reads this way. ByteArray is compared with std::optional<Bytes> below and
// has has_value(), so this default holds no bytes.
const ByteArray kAbsent;  // reading with this default tells an absent value apart

// Encrypts account text with the program's pass phrase, as Data is stored. The result of
// EncryptText is dereferenced unchecked, so every text the tests pass here must encrypt.
Bytes Protect(const std::u16string& accountText) {
    return *EncryptText(accountText, GetPassPhrase());
}

// The values a save compares, read as the save reads them.
ReadOutcome ReadStoredValuesForTest(RegistryApi& registry, StoredValues& values) {
    // Reads Data, DataVersion and VC in that order into the matching StoredValues fields and stops
    // at the first Unreadable. Any other outcome, including a missing value, lets the loop go on,
    // so a key holding none of the three still yields Found.
    for (const auto& [name, value] :
         {std::pair{u"Data", &values.data}, std::pair{u"DataVersion", &values.dataVersion},
          std::pair{u"VC", &values.moveDone}}) {
        if (RegReadValue(registry, kCurrentUser, kSettingsKey, name, *value) ==
            ReadOutcome::Unreadable) {
            return ReadOutcome::Unreadable;
        }
    }
    return ReadOutcome::Found;
}

// Each test begins with an empty account table and a TestStore built from SettingsKeys(). Each
// load fills `loaded`, and a save compares the store against it, so a Save must follow the Start
// whose state it is meant to see.
class StoredSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAccountTable(); }

    // The fixture's own handle on the test store; the helpers below read and write through it,
    // never through a FailingRegistry.
    RegistryApi& reg() { return store.registry(); }
    ByteArray Read(RegKey root, const std::u16string& key, const std::u16string& name) {
        return RegReadBinary(reg(), root, key, name, kAbsent);
    }
    void Write(RegKey root, const std::u16string& key, const std::u16string& name,
               const Bytes& bytes) {
        RegWriteBinary(reg(), root, key, name, bytes);
    }
    void WriteString(const std::u16string& name, const std::u16string& text) {
        testing::WriteRegistryText(reg(), kCurrentUser, kSettingsKey, name, text);
    }
    // AccountCount is the index of the last account and -1 for an empty table, so the loop runs
    // AccountCount + 1 times. After a single AppendAccount it is 0 and one login comes back.
    std::vector<std::u16string> Logins() {
        std::vector<std::u16string> logins;
        for (std::int32_t i = 0; i <= AccountCount; ++i)
            logins.emplace_back(Accounts[std::size_t(i)].Login);
        return logins;
    }
    // Runs the load as a start of the program does and returns the messages it showed.
    std::vector<testing::ShownMessage> StartShowing(RegistryApi* through = nullptr) {
        ScriptedToolkit toolkit;
        // A freshly reopened handle makes the load see the store as a new start of the program
        // would. When `through` (such as a FailingRegistry) is given, the load uses it instead.
        // The ScriptedToolkit records each message rather than showing it.
        auto registry = store.Reopen();
        // EXPECT rather than ASSERT: a load that does not report Loaded is flagged, but its
        // messages are still returned for the caller's checks.
        EXPECT_EQ(LoadStoredAccounts(through ? *through : *registry, toolkit, loaded),
                  LoadOutcome::Loaded);
        return toolkit.messages;
    }
    // The same, for a start that shows one message at most.
    std::optional<testing::ShownMessage> Start() {
        const auto messages = StartShowing();
        // Tests that expect two messages call StartShowing; this helper flags any extra message
        // and returns only the first.
        EXPECT_LE(messages.size(), 1u);
        if (messages.empty()) return std::nullopt;
        return messages[0];
    }
    // Saves what the last start loaded; true when the save took.
    bool Save(ScriptedToolkit& toolkit, RegistryApi* through = nullptr) {
        // Unlike a start, a save goes through the fixture's handle and not a reopened one. Every
        // outcome other than Saved yields false, whether a write was refused, a question was
        // answered No, or the list was refused.
        return SaveStoredAccounts(through ? *through : reg(), toolkit, loaded) ==
               SaveOutcome::Saved;
    }
    std::optional<RegValue> Value(RegKey root, const std::u16string& key,
                                  const std::u16string& name) {
        // Reads type and bytes together, so a REG_SZ value can be told from binary bytes that
        // happen to match. The outcome of the read is ignored, and the tests expect nullopt for a
        // missing value.
        std::optional<RegValue> value;
        RegReadValue(reg(), root, key, name, value);
        return value;
    }
    bool KeyExists(RegKey root, const std::u16string& path) {
        RegKey key = kNoKey;
        // Existence is tested by opening the key. The handle is closed at once, since only whether
        // the open succeeded matters.
        const bool found = reg().OpenKey(root, path, key) == kRegOk;
        reg().CloseKey(key);
        return found;
    }

    // Written by each load and read by each save. The save compares the store with these values to
    // learn whether another program wrote in between.
    StoredValues loaded;  // what the last start left

    // Reopen() gives further handles on the same data. The tests use them for a new start or for
    // another program writing meanwhile.
    TestStore store{SettingsKeys()};
};

// Absent Data, or Data of at most two bytes, counts as no accounts: the start shows the first-run
// notice and leaves Data as it was. Longer Data must decrypt to text with the magic; otherwise the
// warning is shown, the bytes go to DataInvalid, and Data becomes four zero bytes.
TEST_F(StoredSettingsTest, WhatAStartDoesWithData) {
    // Two accounts, anna/pa and bob/pb. The leading OV is the magic that the "text without the
    // magic" case replaces with XY.
    const Bytes accounts = Protect(u"OVanna\0pa\0\0bob\0pb\0\0"s);
    const Bytes notAccountText = Protect(u"XYanna\0pa\0\0"s);
    struct Case {
        const char* name;
        std::optional<Bytes> data;  // nullopt: no Data value at all
        std::optional<std::u16string> message;
        std::vector<std::u16string> logins;
        std::optional<Bytes> dataAfter;
        std::optional<Bytes> setAside;  // what DataInvalid then holds
    };
    // Worked case "three bytes": {1,2,3} is too long to count as no accounts and does not decrypt,
    // so the warning shows, DataInvalid gets {1,2,3} and Data gets the four-zero marker. "The
    // invalid marker itself" is warned about again, but nothing is set aside for it.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, kFirstRunNotice, {}, std::nullopt, std::nullopt},
        {"one byte", Bytes{0}, kFirstRunNotice, {}, Bytes{0}, std::nullopt},
        {"two bytes of any content",
         Bytes{0xFF, 0x01},
         kFirstRunNotice,
         {},
         Bytes{0xFF, 0x01},
         std::nullopt},
        {"zero length", Bytes{}, kFirstRunNotice, {}, Bytes{}, std::nullopt},
        {"stored accounts", accounts, std::nullopt, {u"anna", u"bob"}, accounts, std::nullopt},
        {"three bytes", Bytes{1, 2, 3}, kInvalidDataWarning, {}, Bytes(4, 0), Bytes{1, 2, 3}},
        {"the invalid marker itself",
         Bytes(4, 0),
         kInvalidDataWarning,
         {},
         Bytes(4, 0),
         std::nullopt},
        {"a block that does not decrypt",
         Bytes(32, 0x5A),
         kInvalidDataWarning,
         {},
         Bytes(4, 0),
         Bytes(32, 0x5A)},
        {"text without the magic",
         notAccountText,
         kInvalidDataWarning,
         {},
         Bytes(4, 0),
         notAccountText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty settings key. VC = 1 marks the legacy move as done, so
        // only Data decides what the start does.
        store.registry().DeleteKey(kCurrentUser, kSettingsKey);
        RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
        if (c.data) Write(kCurrentUser, kSettingsKey, u"Data", *c.data);

        const auto shown = Start();

        ASSERT_EQ(shown.has_value(), c.message.has_value());
        if (shown) {
            EXPECT_EQ(shown->text, *c.message);
            // Only the first-run notice uses the information icon; every warning case uses the
            // warning icon.
            EXPECT_EQ(shown->icon, *c.message == kFirstRunNotice ? MessageIcon::Information
                                                                 : MessageIcon::Warning);
            EXPECT_EQ(shown->buttons, MessageButtons::Ok);
            EXPECT_EQ(shown->title, u"Orvane_Config");
        }
        EXPECT_EQ(Logins(), c.logins);
        // A zero-length value reads back as absent, so it is compared with kAbsent rather than
        // with the empty Bytes held in dataAfter.
        if (c.data && c.data->empty()) {
            EXPECT_TRUE(Read(kCurrentUser, kSettingsKey, u"Data") == kAbsent);  // reads as absent
        } else {
            EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), c.dataAfter);
        }
        // A nullopt in setAside matches a DataInvalid that was never written.
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid"), c.setAside);
    }
}

// Read as no accounts and left in place until a save replaces it; kept aside first, type and
// bytes as they are, once however often the program starts before that save.
TEST_F(StoredSettingsTest, DataOfAnotherTypeGivesTheNoticeAndIsKeptAsideBeforeTheSave) {
    // The same encrypted account bytes that would load as binary Data. Stored as REG_SZ, the type
    // alone makes them count as no accounts.
    const RegValue text{kRegSz, Protect(u"OVanna\0pa\0\0"s)};
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteValue(reg(), kCurrentUser, kSettingsKey, u"Data", text);
    // The second start finds DataInvalid already holding this value, so it writes no DataInvalid2.
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(Start()->text, kFirstRunNotice);
        EXPECT_EQ(Value(kCurrentUser, kSettingsKey, u"Data"), text);
        EXPECT_EQ(Value(kCurrentUser, kSettingsKey, u"DataInvalid"), text);
        EXPECT_FALSE(Value(kCurrentUser, kSettingsKey, u"DataInvalid2").has_value());
    }
    // Both starts left the table empty, so bob is the only account the save writes over the text
    // value.
    AppendAccount(u"bob", u"pb");
    ScriptedToolkit toolkit;
    EXPECT_TRUE(Save(toolkit));
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()),
              u"OVbob\0pb\0\0"s);
    EXPECT_EQ(Value(kCurrentUser, kSettingsKey, u"DataInvalid"), text) << "the copy outlives it";
}

// Each unreadable Data is kept under a name of its own; the oldest keeps the first name.
TEST_F(StoredSettingsTest, UnreadableDataOfTwoStartsInARowIsKeptTwice) {
    // VC = 1 keeps the legacy move out of the way.
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    Write(kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
    // The first start sets {1,2,3} aside and leaves the marker. The next write replaces that
    // marker with new unreadable bytes, which then take the next free name, DataInvalid2.
    EXPECT_EQ(Start()->text, kInvalidDataWarning);
    Write(kCurrentUser, kSettingsKey, u"Data", Bytes(32, 0x5A));
    EXPECT_EQ(Start()->text, kInvalidDataWarning);

    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), Bytes(4, 0));
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid"), (Bytes{1, 2, 3}));
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid2"), Bytes(32, 0x5A));
    // The third start reads the marker the second start left: it warns again and sets nothing
    // aside.
    EXPECT_EQ(Start()->text, kInvalidDataWarning) << "the marker itself is not kept";
    EXPECT_TRUE(Read(kCurrentUser, kSettingsKey, u"DataInvalid3") == kAbsent);
}

// Legacy accounts still move over a current Data that holds none, but what that Data held is
// kept aside first.
TEST_F(StoredSettingsTest, LegacyAccountsReplaceUnreadableDataOnlyOnceItIsKeptAside) {
    const Bytes legacy = Protect(u"OVold\0po\0\0"s);
    // One unreadable value of each type: binary bytes too long to be a marker, and a REG_SZ value.
    const RegValue unreadable[] = {{kRegBinary, Bytes{1, 2, 3}}, {kRegSz, Bytes{'x', 0, 0, 0}}};
    for (const RegValue& current : unreadable) {
        SCOPED_TRACE(current.type);
        // VC is not written, so the move runs on each start.
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        RegWriteValue(reg(), kCurrentUser, kSettingsKey, u"Data", current);
        Write(kCurrentUser, kLegacySettingsKey, u"Data", legacy);

        // No message: the moved legacy accounts load in place of the unreadable Data.
        EXPECT_FALSE(Start().has_value());
        EXPECT_EQ(Logins(), std::vector<std::u16string>{u"old"});
        // The copy keeps the value's type as well as its bytes.
        EXPECT_EQ(Value(kCurrentUser, kSettingsKey, u"DataInvalid"), current);
        EXPECT_FALSE(KeyExists(kCurrentUser, kLegacySettingsKey));
    }
}

// What the move from the legacy key does at a first start: binary legacy data is moved
// unchecked and then read like any other Data; legacy data of another type is not moved and its
// key stays where it is; the machine's legacy key is deleted, never read. Each case marks the
// move as done, so that the next start skips it and finds everything as the first left it.
TEST_F(StoredSettingsTest, WhatTheMoveDoesWithTheLegacyKey) {
    const Bytes accounts = Protect(u"OVold\0po\0\0"s);
    const RegValue text{kRegSz, accounts};
    struct Case {
        const char* name;
        std::optional<RegValue> userLegacy;
        std::optional<Bytes> machineLegacy;
        std::optional<std::u16string> message;
        std::vector<std::u16string> logins;
        Bytes dataAfter;
        std::optional<Bytes> setAside;
        std::optional<RegValue> userLegacyAfter;  // nullopt: the key is gone
    };
    // Worked cases: "accounts under the current user" moves the binary bytes into Data unchecked,
    // loads old, and deletes the machine's Bytes{9} unread. "Accounts only under the machine"
    // leaves Data as the single zero byte and shows the notice. "Unreadable bytes" are moved, then
    // set aside like any other unreadable Data.
    const std::vector<Case> cases = {
        {"nothing stored anywhere",
         std::nullopt,
         std::nullopt,
         kFirstRunNotice,
         {},
         Bytes{0},
         std::nullopt,
         std::nullopt},
        {"accounts under the current user",
         RegValue{kRegBinary, accounts},
         Bytes{9},
         std::nullopt,
         {u"old"},
         accounts,
         std::nullopt,
         std::nullopt},
        {"accounts only under the machine",
         std::nullopt,
         accounts,
         kFirstRunNotice,
         {},
         Bytes{0},
         std::nullopt,
         std::nullopt},
        {"accounts of another type",
         text,
         std::nullopt,
         kFirstRunNotice,
         {},
         Bytes{0},
         std::nullopt,
         text},
        {"a short marker",
         RegValue{kRegBinary, Bytes{7, 7}},
         std::nullopt,
         kFirstRunNotice,
         {},
         Bytes{7, 7},
         std::nullopt,
         std::nullopt},
        {"unreadable bytes",
         RegValue{kRegBinary, Bytes{1, 2, 3}},
         std::nullopt,
         kInvalidDataWarning,
         {},
         Bytes(4, 0),
         Bytes{1, 2, 3},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three keys are cleared so that no case inherits another case's legacy data.
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        reg().DeleteKey(kCurrentUser, kLegacySettingsKey);
        reg().DeleteKey(kLocalMachine, kLegacySettingsKey);
        if (c.userLegacy) {
            RegWriteValue(reg(), kCurrentUser, kLegacySettingsKey, u"Data", *c.userLegacy);
        }
        if (c.machineLegacy) Write(kLocalMachine, kLegacySettingsKey, u"Data", *c.machineLegacy);

        // The second start runs with VC now 1. It must find everything as the first start left it,
        // which shows the move is not repeated.
        for (const char* start : {"first start", "next start"}) {
            SCOPED_TRACE(start);
            // Cleared so that Logins() shows only what this start loaded.
            ResetAccountTable();
            const auto shown = Start();
            EXPECT_EQ(shown ? std::optional(shown->text) : std::nullopt, c.message);
            EXPECT_EQ(Logins(), c.logins);
            EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), c.dataAfter);
            EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0), 1);
            EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid"), c.setAside);
            EXPECT_TRUE(Read(kCurrentUser, kSettingsKey, u"DataInvalid2") == kAbsent);
            // A REG_SZ legacy value stays in place with its key; in every other case the user's
            // legacy key is gone.
            EXPECT_EQ(Value(kCurrentUser, kLegacySettingsKey, u"Data"), c.userLegacyAfter);
            EXPECT_EQ(KeyExists(kCurrentUser, kLegacySettingsKey), c.userLegacyAfter.has_value());
            EXPECT_FALSE(KeyExists(kLocalMachine, kLegacySettingsKey)) << "deleted all the same";
        }
    }
}

// The move deletes only what it moved: the legacy Data it read. Every other value in the legacy
// key stays, and the key is deleted only once nothing is left in it.
TEST_F(StoredSettingsTest, TheMoveDeletesOnlyTheLegacyDataItMoved) {
    const Bytes accounts = Protect(u"OVold\0po\0\0"s);
    const Bytes secondList = Protect(u"OVother\0px\0\0"s);
    // A subkey under the legacy key; its presence alone keeps the legacy key from being deleted.
    const std::u16string below = kLegacySettingsKey + std::u16string(u"\\Below");
    struct Case {
        const char* name;
        bool withData;
        std::vector<std::pair<std::u16string, Bytes>> others;
        bool withKeyBelow;
        bool keyKept;
    };
    // Worked cases: "Data beside other values" deletes only Data and keeps the key, because Data2,
    // DataInvalid and Note remain. "Data above another key" keeps the key because of the subkey.
    const std::vector<Case> cases = {
        {"Data alone", true, {}, false, false},
        {"Data beside other values",
         true,
         {{u"Data2", secondList}, {u"DataInvalid", Bytes{1, 2, 3}}, {u"Note", Bytes{7}}},
         false,
         true},
        {"other values without Data", false, {{u"Note", Bytes{7}}}, false, true},
        {"Data above another key", true, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        // The subkey is deleted before its parent, since only keys with no subkeys can be deleted.
        reg().DeleteKey(kCurrentUser, below);
        reg().DeleteKey(kCurrentUser, kLegacySettingsKey);
        if (c.withData) Write(kCurrentUser, kLegacySettingsKey, u"Data", accounts);
        for (const auto& [name, bytes] : c.others)
            Write(kCurrentUser, kLegacySettingsKey, name, bytes);
        if (c.withKeyBelow) Write(kCurrentUser, below, u"Kept", Bytes{5});

        ResetAccountTable();
        const auto shown = Start();
        EXPECT_EQ(Logins(),
                  c.withData ? std::vector<std::u16string>{u"old"} : std::vector<std::u16string>{});
        // Without legacy Data nothing is moved, and Data gets the single zero byte.
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), c.withData ? accounts : Bytes{0});
        EXPECT_TRUE(Read(kCurrentUser, kLegacySettingsKey, u"Data") == kAbsent) << "moved";
        for (const auto& [name, bytes] : c.others) {
            EXPECT_EQ(Read(kCurrentUser, kLegacySettingsKey, name), bytes) << "never read, kept";
        }
        EXPECT_EQ(KeyExists(kCurrentUser, kLegacySettingsKey), c.keyKept);
        if (c.withKeyBelow) {
            EXPECT_EQ(Read(kCurrentUser, below, u"Kept"), Bytes{5});
        }
    }
    // The last case leaves its subkey behind, so it is removed once the loop ends.
    reg().DeleteKey(kCurrentUser, below);
}

// A key that holds another key cannot be deleted, on either store; the move deletes keys, never
// trees, and goes on.
TEST_F(StoredSettingsTest, AMachineKeyThatCannotBeDeletedDoesNotStopTheMove) {
    const std::u16string subkey = kLegacySettingsKey + std::u16string(u"\\Other");
    // A subkey under the machine's legacy key keeps that key from being deleted.
    Write(kLocalMachine, subkey, u"Kept", Bytes{5});
    Write(kCurrentUser, kLegacySettingsKey, u"Data", Protect(u"OVold\0po\0\0"s));
    // The start still completes: accounts loaded, VC set to 1, and the user's legacy key gone.
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), std::vector<std::u16string>{u"old"});
    EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0), 1);
    EXPECT_FALSE(KeyExists(kCurrentUser, kLegacySettingsKey));
    EXPECT_EQ(Read(kLocalMachine, subkey, u"Kept"), Bytes{5}) << "what was below it is kept";
    // The machine's legacy key survives because of its subkey.
    EXPECT_TRUE(KeyExists(kLocalMachine, kLegacySettingsKey));
}

// The move never replaces saved accounts, nor takes away a legacy key it did not move.
TEST_F(StoredSettingsTest, ARepeatedMoveKeepsSavedAccounts) {
    const Bytes saved = Protect(u"OVsaved\0ps\0\0"s);
    // An older two-account list that must never replace the single saved account.
    const Bytes legacy = Protect(u"OVlegacy\0pl\0\0legacy2\0pl\0\0"s);
    struct Case {
        const char* name;
        bool writeVc;  // VC present as 0, or absent
        bool asText;   // VC of another type
        std::optional<Bytes> legacy;
    };
    // Every case leaves VC saying the move was not done (0, absent, or REG_SZ), so the move runs.
    // Data already holds saved's accounts, so the start keeps them, sets VC to 1, and leaves even
    // undecryptable legacy data where it is.
    const Case cases[] = {
        {"VC reset to 0, no legacy key", true, false, std::nullopt},
        {"VC deleted, no legacy key", false, false, std::nullopt},
        {"VC of another type, no legacy key", false, true, std::nullopt},
        {"VC reset to 0, an older list in the legacy key", true, false, legacy},
        {"VC deleted, an older list in the legacy key", false, false, legacy},
        {"VC deleted, undecryptable legacy data", false, false, Bytes(32, 0x5A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        reg().DeleteKey(kCurrentUser, kLegacySettingsKey);
        Write(kCurrentUser, kSettingsKey, u"Data", saved);
        if (c.writeVc) RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0);
        // A VC stored as text, even the text 1, does not count as the move done.
        if (c.asText) WriteString(u"VC", u"1");
        if (c.legacy) Write(kCurrentUser, kLegacySettingsKey, u"Data", *c.legacy);

        EXPECT_FALSE(Start().has_value());
        EXPECT_EQ(Logins(), std::vector<std::u16string>{u"saved"});
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), saved);
        EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0), 1);
        // The expected value is either the legacy bytes written or kAbsent when no legacy key was
        // written.
        EXPECT_EQ(Read(kCurrentUser, kLegacySettingsKey, u"Data"), c.legacy ? c.legacy : kAbsent)
            << "the legacy key is left as it is";
        EXPECT_TRUE(Read(kCurrentUser, kSettingsKey, u"DataInvalid") == kAbsent);
    }
}

TEST_F(StoredSettingsTest, AnyOtherMoveNumberSkipsTheMove) {
    // VC 7 is neither 0 nor 1; with it the start skips the move.
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 7);
    Write(kCurrentUser, kLegacySettingsKey, u"Data", Protect(u"OVold\0po\0\0"s));
    // With the move skipped and no Data, the start shows the notice.
    EXPECT_EQ(Start()->text, kFirstRunNotice);
    // The legacy Data is still there, unread and unmoved.
    EXPECT_TRUE(Read(kCurrentUser, kLegacySettingsKey, u"Data").has_value());
}

TEST_F(StoredSettingsTest, SaveWithAccountsStoresThemInTableOrder) {
    // A stale DataVersion that a save with accounts resets to 1.
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 7);
    EXPECT_EQ(Start()->text, kFirstRunNotice);
    AppendAccount(u"zed", u"pz");
    AppendAccount(u"gone", u"pg");
    // A non-ASCII login and password check the round trip through encryption.
    AppendAccount(u"\u00C9lodie \u20AC", u"p\u4E2D");
    // Deleting gone leaves two accounts, zed first.
    DeleteAccount(u"gone");
    // The expected text is captured before the save so it can be compared with what the save
    // stored.
    const std::u16string text = BuildAccountText();

    ScriptedToolkit toolkit;
    EXPECT_TRUE(Save(toolkit));
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()), text);
    EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 0), 1);

    ResetAccountTable();
    // The saved bytes decrypt to accounts, so the next start shows nothing.
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"zed", u"\u00C9lodie \u20AC"}));
    // Index 1 holds the second login after gone was deleted.
    EXPECT_EQ(Accounts[1].Password, u"p\u4E2D");
}

TEST_F(StoredSettingsTest, SaveWithoutAccountsStoresTwoZeroBytesAndKeepsTheVersion) {
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 7);
    // VC = 1 and unreadable Data: the start ends with an empty table and the four-zero marker.
    Write(kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
    EXPECT_EQ(Start()->text, kInvalidDataWarning);  // nothing added after the warning

    ScriptedToolkit toolkit;
    EXPECT_TRUE(Save(toolkit));
    // An empty table is stored as two zero bytes, and DataVersion stays 7.
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), Bytes(2, 0));
    EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 0), 7);
    // Two bytes count as no accounts on the next start.
    EXPECT_EQ(Start()->text, kFirstRunNotice);
}

// Another program's list may hold a record this format cannot write back: the start shows it as
// read, and a save that would lose it, or the account after it, writes nothing and names it.
TEST_F(StoredSettingsTest, ASaveNeverWritesWhatItsLoadWouldReadOtherwise) {
    // The second record has a login, b, but nothing that loads as a password.
    const Bytes stored = Protect(u"OVa\0x\0\0b\0"s);
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    Write(kCurrentUser, kSettingsKey, u"Data", stored);
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"a", u"b"}));
    // b loads with an empty password.
    EXPECT_EQ(Accounts[1].Password, u"");
    // r1 is added after b, so a save that dropped b would also shift the account after it.
    AppendAccount(u"r1", u"p1");

    ScriptedToolkit toolkit;
    EXPECT_FALSE(Save(toolkit)) << "the window stays open, so that the list can be mended";
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text,
              u"The account b has no password, and an account without one cannot be saved. "
              u"Nothing was saved. Give it a password or delete it, then save again.");
    EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
    // Data still holds the other program's bytes: the refused save wrote nothing.
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), stored);

    // Giving b a password makes the whole list writable.
    Accounts.Set(1, Accounts[1].Login, u"pb");
    ScriptedToolkit mended;
    EXPECT_TRUE(Save(mended));
    EXPECT_TRUE(mended.messages.empty());
    ResetAccountTable();
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"a", u"b", u"r1"}));
}

// Each write the save makes, refused as the registry refuses it without rights: the user is
// told, the process and the table stay for another try, and the store holds what the writes
// that did take left (the other value written, nothing undone).
TEST_F(StoredSettingsTest, ASaveThatDidNotTakeSaysSo) {
    const Bytes saved = Protect(u"OVanna\0pa\0\0"s);
    struct Case {
        const char16_t* refused;
        Bytes dataAfter;
        std::int32_t versionAfter;
    };
    // Refusing Data leaves the single zero byte the start wrote, yet DataVersion still becomes 1.
    // Refusing DataVersion stores the accounts but leaves the version at 7.
    const Case cases[] = {
        {u"Data", Bytes{0}, 1},
        {u"DataVersion", saved, 7},
    };
    for (const Case& c : cases) {
        // Narrows the first four code units of the refused name to chars for the trace.
        SCOPED_TRACE(std::string(c.refused, c.refused + 4));
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 7);
        // With no Data, this start shows the notice and writes the single zero byte seen in
        // dataAfter.
        Start();
        AppendAccount(u"anna", u"pa");
        ScriptedToolkit toolkit;
        // Wraps the handle and refuses writes to the named value with status 5. The trailing true
        // marks a write: the FailureAdvice calls below pass false for reads and true for writes.
        FailingRegistry failing(reg(), {{kCurrentUser, kSettingsKey, c.refused, 5, true}});
        EXPECT_FALSE(Save(toolkit, &failing));
        ASSERT_EQ(toolkit.messages.size(), 1u);
        EXPECT_EQ(toolkit.messages[0].text, u"Settings could not be saved.");
        EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
        EXPECT_EQ(AccountCount, 0) << "the table is kept for another try";
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), c.dataAfter);
        EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 0),
                  c.versionAfter);

        // Once the store takes writes again, the next save stores the table.
        ScriptedToolkit retry;
        // The retry goes through the fixture's handle, which refuses nothing, and stores the same
        // table.
        EXPECT_TRUE(Save(retry));
        EXPECT_TRUE(retry.messages.empty());
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), saved);
        EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 0), 1);
    }
}

// Everything the load could change, as the store holds it.
struct Snapshot {
    // VC, read with -99 as the default so that an absent VC differs from every value a test
    // writes.
    std::int32_t moveDone;
    ByteArray data, dataInvalid, legacyData;
    // Whether the legacy key exists under the current user and under the machine.
    bool legacyUserKey, legacyMachineKey;
    // The defaulted comparison compares every field, so any change the load makes shows up.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(RegistryApi& registry) {
    // Tests existence by opening the legacy key, then closes the handle at once.
    const auto exists = [&registry](RegKey root) {
        RegKey key = kNoKey;
        const bool found = registry.OpenKey(root, kLegacySettingsKey, key) == kRegOk;
        registry.CloseKey(key);
        return found;
    };
    // The values are listed in field order, which aggregate initialization relies on.
    return {RegReadDword(registry, kCurrentUser, kSettingsKey, u"VC", -99),
            RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Data", kAbsent),
            RegReadBinary(registry, kCurrentUser, kSettingsKey, u"DataInvalid", kAbsent),
            RegReadBinary(registry, kCurrentUser, kLegacySettingsKey, u"Data", kAbsent),
            exists(kCurrentUser),
            exists(kLocalMachine)};
}

// Access denied is what Windows answers where rights are missing; the others stand for a busy
// or damaged store. Only "not found" may read as absent.
TEST_F(StoredSettingsTest, AReadThatFailsOtherwiseThanNotFoundEndsTheStartWithoutWriting) {
    const Bytes saved = Protect(u"OVanna\0pa\0\0"s);
    const Bytes legacy = Protect(u"OVold\0po\0\0"s);
    struct Case {
        const char* name;
        bool moveDone;
        bool legacyPresent;
        RegistryFault fault;
    };
    // "Data kept by a repeated move": with VC absent the move path runs and must read the saved
    // Data to keep it. That read fails, so the start ends there.
    const Case cases[] = {
        {"the settings key", true, false, {kCurrentUser, kSettingsKey, u""}},
        {"VC", true, false, {kCurrentUser, kSettingsKey, u"VC", kRegBusy}},
        {"Data", true, false, {kCurrentUser, kSettingsKey, u"Data", kRegBadDatabase}},
        {"Data kept by a repeated move", false, false, {kCurrentUser, kSettingsKey, u"Data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        reg().DeleteKey(kCurrentUser, kLegacySettingsKey);
        Write(kCurrentUser, kSettingsKey, u"Data", saved);
        if (c.moveDone) RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
        if (c.legacyPresent) {
            Write(kCurrentUser, kLegacySettingsKey, u"Data", legacy);
            Write(kLocalMachine, kLegacySettingsKey, u"Data", legacy);
        }
        // Taken before the load so that any write, even a partial one, shows up as a difference.
        const Snapshot before = Take(reg());

        ScriptedToolkit toolkit;
        FailingRegistry failing(reg(), {c.fault});
        // Every failure here ends the start instead of treating the value as absent.
        EXPECT_EQ(LoadStoredAccounts(failing, toolkit, loaded), LoadOutcome::Ended);

        ASSERT_EQ(toolkit.messages.size(), 1u);
        // The platform words the advice; the load must hand it the read that failed.
        EXPECT_EQ(toolkit.messages[0].text,
                  reg().FailureAdvice({c.fault.root, c.fault.path, c.fault.status, false}));
        EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(toolkit.messages[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
        // The table stays at -1, so nothing is loaded.
        EXPECT_EQ(AccountCount, -1);
        EXPECT_TRUE(Take(reg()) == before) << "the store was changed";
    }
}

// A write that does not take must not cost the data it was to keep.
TEST_F(StoredSettingsTest, DataIsOnlyGivenUpOnceItsCopyIsStored) {
    const Bytes legacy = Protect(u"OVold\0po\0\0"s);
    // Legacy data with VC absent, so the move runs and must write Data before it can give up the
    // legacy value.
    Write(kCurrentUser, kLegacySettingsKey, u"Data", legacy);
    const Snapshot before = Take(reg());
    {
        ScriptedToolkit toolkit;
        // The Data write is refused, so the move cannot store its copy.
        FailingRegistry failing(reg(), {{kCurrentUser, kSettingsKey, u"Data", 5, true}});
        EXPECT_EQ(LoadStoredAccounts(failing, toolkit, loaded), LoadOutcome::Ended);
        ASSERT_EQ(toolkit.messages.size(), 1u);
        EXPECT_EQ(toolkit.messages[0].text,
                  reg().FailureAdvice({kCurrentUser, kSettingsKey, 5, true}));
    }
    // The legacy value and both keys are exactly as they were.
    EXPECT_TRUE(Take(reg()) == before) << "the legacy key is kept for the next start";
    // Without the wrapper, the next start completes the move.
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), std::vector<std::u16string>{u"old"});

    // Data now holds unreadable bytes, and the write that would set them aside is refused.
    RegWriteBinary(reg(), kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
    ScriptedToolkit toolkit;
    FailingRegistry failing(reg(), {{kCurrentUser, kSettingsKey, u"DataInvalid", 5, true}});
    // Going on would let the next save replace the only copy of the unreadable data.
    EXPECT_EQ(LoadStoredAccounts(failing, toolkit, loaded), LoadOutcome::Ended);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, reg().FailureAdvice({kCurrentUser, kSettingsKey, 5, true}));
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), (Bytes{1, 2, 3}))
        << "kept until it can be set aside";
}

// Another instance, or the launcher, may store accounts while the warning waits for its OK.
TEST_F(StoredSettingsTest, AccountsStoredWhileTheInvalidDataWarningIsOpenAreKept) {
    // A message box that writes valid accounts into Data through a second handle while the warning
    // is shown, then answers OK.
    class StoringWhileShown : public MessageBoxApi {
      public:
        explicit StoringWhileShown(RegistryApi& registry) : registry_(registry) {}
        MessageAnswer ShowMessage(const std::u16string&, MessageIcon, MessageButtons,
                                  const std::u16string&) override {
            RegWriteBinary(registry_, kCurrentUser, kSettingsKey, u"Data", stored);
            return MessageAnswer::Ok;
        }
        // The bytes written while the warning is open; the test compares Data with them
        // afterwards.
        const Bytes stored = Protect(u"OVnew\0pn\0\0"s);

      private:
        RegistryApi& registry_;
    };
    const Bytes unreadable = {1, 2, 3};
    Write(kCurrentUser, kSettingsKey, u"Data", unreadable);
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    // A second handle, so the write comes from outside the load's own handle.
    auto other = store.Reopen();
    StoringWhileShown messages(*other);

    // Data is unreadable, so the load reaches the warning and, with it, the write.
    EXPECT_EQ(LoadStoredAccounts(reg(), messages, loaded), LoadOutcome::Loaded);

    // The marker does not overwrite what was stored while the warning was open.
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), messages.stored);
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid"), unreadable);
    ScriptedToolkit toolkit;
    AppendAccount(u"added", u"pd");
    EXPECT_TRUE(Save(toolkit)) << "the save merges what was stored meanwhile, unasked";
    EXPECT_TRUE(toolkit.messages.empty());
    // The accounts stored meanwhile come first; the window's added account follows.
    EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()),
              u"OVnew\0pn\0\0added\0pd\0\0"s);
}

// A legacy key that cannot be read is left as it is, with nothing written, and said once; the
// start goes on with the current key.
TEST_F(StoredSettingsTest, AnUnreadableLegacyKeyIsLeftAndTheStartGoesOn) {
    const Bytes saved = Protect(u"OVanna\0pa\0\0"s);
    struct Case {
        const char* name;
        bool saved;  // the current key holds accounts
        RegistryFault fault;
    };
    const Case cases[] = {
        {"the key", true, {kCurrentUser, kLegacySettingsKey, u""}},
        {"its Data", true, {kCurrentUser, kLegacySettingsKey, u"Data", kRegIoFailed}},
        {"the key, nothing saved yet", false, {kCurrentUser, kLegacySettingsKey, u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        if (c.saved) Write(kCurrentUser, kSettingsKey, u"Data", saved);
        Write(kCurrentUser, kLegacySettingsKey, u"Data", Protect(u"OVold\0po\0\0"s));
        // Machine legacy data that must survive, since the move stops at the unreadable user key.
        Write(kLocalMachine, kLegacySettingsKey, u"Data", Bytes{9});
        const Snapshot before = Take(reg());

        FailingRegistry failing(reg(), {c.fault});
        // The load runs through the wrapper that fails the legacy read.
        const auto shown = StartShowing(&failing);

        // The legacy warning comes first; with no saved accounts, the first-run notice follows it.
        ASSERT_EQ(shown.size(), c.saved ? 1u : 2u);
        EXPECT_EQ(shown[0].text,
                  u"The older saved accounts under Software\\Orvne could not be read. They stay "
                  u"there as they are; Orvane Config goes on with the accounts saved under "
                  u"Software\\Orvane.");
        EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
        EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(shown[0].title, u"Orvane_Config");
        if (!c.saved) {
            EXPECT_EQ(shown[1].text, kFirstRunNotice);
        }
        EXPECT_EQ(Logins(),
                  c.saved ? std::vector<std::u16string>{u"anna"} : std::vector<std::u16string>{});
        EXPECT_TRUE(Take(reg()) == before) << "no marker, no VC, both legacy keys kept";
    }
}

// Another program (the launcher, a second copy, a command line) writes between the start and
// the save. The save compares what the store holds with what the start left: equal, it writes;
// otherwise it merges the accounts unasked where it can read them both, and asks where it
// cannot, and then only Yes writes.
TEST_F(StoredSettingsTest, ASaveSeesWhatItReplaces) {
    const Bytes first = Protect(u"OVanna\0pa\0\0"s);
    using Change = void (*)(RegistryApi&, const Bytes& first);
    struct Case {
        const char* name;
        Change change;
        bool asks;
        std::u16string saved = u"OVanna\0pa\0\0bob\0pb\0\0"s;  // the account text Yes stores
    };
    // "The same bytes as text" writes identical bytes as REG_SZ; the merge cannot read them, so
    // the save asks. "Other accounts saved" merges unasked: their cleo and dan come first, and the
    // window's added bob follows.
    const Case cases[] = {
        {"nothing", [](RegistryApi&, const Bytes&) {}, false},
        {"the same bytes written again",
         [](RegistryApi& other, const Bytes& same) {
             RegWriteBinary(other, kCurrentUser, kSettingsKey, u"Data", same);
             RegWriteDword(other, kCurrentUser, kSettingsKey, u"DataVersion", 1);
         },
         false},
        {"other accounts saved",
         [](RegistryApi& other, const Bytes&) {
             RegWriteBinary(other, kCurrentUser, kSettingsKey, u"Data",
                            Protect(u"OVcleo\0pc\0\0dan\0pd\0\0"s));
         },
         false, u"OVcleo\0pc\0\0dan\0pd\0\0bob\0pb\0\0"s},
        {"the same bytes as text",
         [](RegistryApi& other, const Bytes& same) {
             RegWriteValue(other, kCurrentUser, kSettingsKey, u"Data", {kRegSz, same});
         },
         true},
        {"another version",
         [](RegistryApi& other, const Bytes&) {
             RegWriteDword(other, kCurrentUser, kSettingsKey, u"DataVersion", 2);
         },
         false},
        {"VC of another type",
         [](RegistryApi& other, const Bytes&) {
             testing::WriteRegistryText(other, kCurrentUser, kSettingsKey, u"VC", u"1");
         },
         false},
    };
    for (const Case& c : cases) {
        for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
            // Cases that never ask have no use for an answer, so only their Yes pass runs.
            if (!c.asks && answer == MessageAnswer::No) continue;
            SCOPED_TRACE(std::string(c.name) + (answer == MessageAnswer::Yes ? ", Yes" : ", No"));
            reg().DeleteKey(kCurrentUser, kSettingsKey);
            RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
            RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 1);
            Write(kCurrentUser, kSettingsKey, u"Data", first);
            // The start loads anna from first with nothing to report.
            EXPECT_FALSE(Start().has_value());
            // The window's own change, which every save must carry.
            AppendAccount(u"bob", u"pb");
            // The other program's write goes through a separate handle after the start.
            c.change(*store.Reopen(), first);
            StoredValues behind;
            // What the store holds before the save, so that a No can be shown to have written
            // nothing.
            ASSERT_EQ(ReadStoredValuesForTest(reg(), behind), ReadOutcome::Found);

            ScriptedToolkit toolkit;
            // The answer is queued for the question, if the save asks one.
            toolkit.answers = {answer};
            const bool ended = Save(toolkit);

            if (c.asks) {
                ASSERT_EQ(toolkit.messages.size(), 1u);
                EXPECT_EQ(toolkit.messages[0].text,
                          u"The saved accounts were changed by another program since Orvane "
                          u"Config started. Replace them with this list?");
                EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Question);
                EXPECT_EQ(toolkit.messages[0].buttons, MessageButtons::YesNoDefaultNo);
                EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
            } else {
                EXPECT_TRUE(toolkit.messages.empty());
            }
            // A non-asking case runs only with Yes, so true there means the save wrote unasked.
            EXPECT_EQ(ended, answer == MessageAnswer::Yes);
            StoredValues after;
            ASSERT_EQ(ReadStoredValuesForTest(reg(), after), ReadOutcome::Found);
            if (answer == MessageAnswer::Yes) {
                EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()),
                          c.saved);
                // DataVersion is back to 1 even where the other program had written 2.
                EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 0), 1);
            } else {
                EXPECT_TRUE(after == behind) << "No writes nothing";
                EXPECT_EQ(AccountCount, 1) << "the list stays for another look";
            }
        }
    }
}

// What the store holds when the user answers is what Yes replaces: a change made while the
// question is open is asked about again.
TEST_F(StoredSettingsTest, AChangeWhileTheQuestionIsOpenIsAskedAboutAgain) {
    // A toolkit that, on its first message only, writes new accounts through another handle, then
    // records and answers as ScriptedToolkit does.
    class WritingWhileAsked : public ScriptedToolkit {
      public:
        explicit WritingWhileAsked(RegistryApi& other) : other_(other) {}
        MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon,
                                  MessageButtons buttons, const std::u16string& title) override {
            // The guard limits the write to one, so the second question sees no further change.
            if (!written_) {
                written_ = true;
                RegWriteBinary(other_, kCurrentUser, kSettingsKey, u"Data",
                               Protect(u"OVwhile\0pw\0\0"s));
            }
            return ScriptedToolkit::ShowMessage(text, icon, buttons, title);
        }

      private:
        RegistryApi& other_;
        bool written_ = false;
    };
    for (const MessageAnswer second : {MessageAnswer::Yes, MessageAnswer::No}) {
        SCOPED_TRACE(second == MessageAnswer::Yes ? "Yes twice" : "Yes, then No");
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        // Start on an empty key: the table is empty, and the saved list will hold only bob.
        Start();
        AppendAccount(u"bob", u"pb");
        auto other = store.Reopen();
        // Bytes that are no account text: the merge cannot read them, so the save asks.
        Write(kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
        WritingWhileAsked toolkit(*other);
        // The first answer replies to the first question and the second to the question asked
        // again.
        toolkit.answers = {MessageAnswer::Yes, second};

        EXPECT_EQ(Save(toolkit), second == MessageAnswer::Yes);

        // The write made during the first question makes the store differ from what that Yes
        // answered, so the save asks again.
        EXPECT_EQ(toolkit.messages.size(), 2u);
        // Yes twice stores the window's list, which holds bob only; a No keeps what was written
        // while the question was open.
        EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()),
                  second == MessageAnswer::Yes ? u"OVbob\0pb\0\0"s : u"OVwhile\0pw\0\0"s);
    }
}

// A save after another program saved: the store's list, the list the window loaded and the
// window's own are merged, and only accounts changed differently on both sides are asked about.
// Where the store's list cannot be merged, the save asks whether to replace it, as it always did.
TEST_F(StoredSettingsTest, ASaveMergesWhatAnotherProgramSavedMeanwhile) {
    const std::u16string kConflictAnna =
        u"These accounts were changed both here and by another program since Orvane Config "
        u"started: anna. Keep the versions from this window?";
    const MessageAnswer Yes = MessageAnswer::Yes, No = MessageAnswer::No,
                        Cancel = MessageAnswer::Cancel;
    using Edit = void (*)();
    // Edits made in the window after the start, each applied to the table loaded from first.
    const Edit addAlice = [] { AppendAccount(u"alice", u"pa"); };
    const Edit removeAnna = [] { DeleteAccount(u"anna"); };
    const Edit newAnnaPassword = [] {
        Accounts.Set(std::size_t(FindAccount(u"anna")), u"anna", u"p2");
    };
    struct Case {
        const char* name;
        Edit window;
        std::optional<RegValue> theirs;  // nullopt: the other program deleted Data
        std::vector<MessageAnswer> answers;
        std::vector<std::u16string> asked;
        bool ended;
        std::optional<RegValue> after;  // Data once the save is done
    };
    const auto accounts = [](const std::u16string& text) {
        return RegValue{kRegBinary, Protect(text)};
    };
    const RegValue first = accounts(u"OVanna\0p1\0\0"s);
    const RegValue noAccounts{kRegBinary, Bytes(2, 0)};  // what a save of an empty list stores
    const RegValue undecryptable{kRegBinary, {1, 2, 3}};
    const RegValue ofAnotherType{kRegSz, Protect(u"OVanna\0p1\0\0bob\0pb\0\0"s)};
    const RegValue twoUnderOneLogin = accounts(u"OVanna\0p1\0\0bob\0pb\0\0Bob\0pc\0\0"s);
    // "The other removes what the window changed": the window sets anna's password to p2 while the
    // other saves an empty list, so anna is in conflict. Yes stores anna/p2; No stores the empty
    // list and still counts as saved. "Two accounts under one login" holds bob and Bob, which by
    // the case's name share one login, so the replace question is asked and Yes writes the
    // window's list.
    const std::vector<Case> cases = {
        {"both add different accounts",
         addAlice,
         accounts(u"OVanna\0p1\0\0bob\0pb\0\0"s),
         {},
         {},
         true,
         accounts(u"OVanna\0p1\0\0bob\0pb\0\0alice\0pa\0\0"s)},
        {"the same change on both",
         newAnnaPassword,
         accounts(u"OVanna\0p2\0\0"s),
         {},
         {},
         true,
         accounts(u"OVanna\0p2\0\0"s)},
        {"the other removes what the window changed, Yes",
         newAnnaPassword,
         noAccounts,
         {Yes},
         {kConflictAnna},
         true,
         accounts(u"OVanna\0p2\0\0"s)},
        {"the other removes what the window changed, No",
         newAnnaPassword,
         noAccounts,
         {No},
         {kConflictAnna},
         true,
         noAccounts},
        {"the window removes what the other changed, Yes",
         removeAnna,
         accounts(u"OVanna\0p3\0\0"s),
         {Yes},
         {kConflictAnna},
         true,
         noAccounts},
        {"the window removes what the other changed, No",
         removeAnna,
         accounts(u"OVanna\0p3\0\0"s),
         {No},
         {kConflictAnna},
         true,
         accounts(u"OVanna\0p3\0\0"s)},
        {"the window removes what the other changed, Cancel",
         removeAnna,
         accounts(u"OVanna\0p3\0\0"s),
         {Cancel},
         {kConflictAnna},
         false,
         accounts(u"OVanna\0p3\0\0"s)},
        {"undecryptable, Yes",
         addAlice,
         undecryptable,
         {Yes},
         {kChangedElsewhereQuestion},
         true,
         accounts(u"OVanna\0p1\0\0alice\0pa\0\0"s)},
        {"undecryptable, No",
         addAlice,
         undecryptable,
         {No},
         {kChangedElsewhereQuestion},
         false,
         undecryptable},
        {"of another type",
         addAlice,
         ofAnotherType,
         {No},
         {kChangedElsewhereQuestion},
         false,
         ofAnotherType},
        {"the marker of data found unreadable",
         addAlice,
         RegValue{kRegBinary, Bytes(4, 0)},
         {No},
         {kChangedElsewhereQuestion},
         false,
         RegValue{kRegBinary, Bytes(4, 0)}},
        {"no value at all",
         addAlice,
         std::nullopt,
         {No},
         {kChangedElsewhereQuestion},
         false,
         std::nullopt},
        {"two accounts under one login",
         addAlice,
         twoUnderOneLogin,
         {Yes},
         {kChangedElsewhereQuestion},
         true,
         accounts(u"OVanna\0p1\0\0alice\0pa\0\0"s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteValue(reg(), kCurrentUser, kSettingsKey, u"Data", first);
        EXPECT_FALSE(Start().has_value());
        // The window's edit comes after the start, so the loaded list still holds anna/p1.
        c.window();
        // The other program writes or deletes Data through its own handle.
        if (c.theirs) {
            RegWriteValue(*store.Reopen(), kCurrentUser, kSettingsKey, u"Data", *c.theirs);
        } else {
            RegDeleteValue(*store.Reopen(), kCurrentUser, kSettingsKey, u"Data");
        }

        ScriptedToolkit toolkit;
        toolkit.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(Save(toolkit), c.ended);

        std::vector<std::u16string> asked;
        for (const testing::ShownMessage& message : toolkit.messages) {
            asked.push_back(message.text);
            EXPECT_EQ(message.icon, MessageIcon::Question);
            EXPECT_EQ(message.title, u"Orvane_Config");
            // The replace question offers Yes/No with No as default; the conflict question offers
            // Yes/No/Cancel with Cancel as default.
            EXPECT_EQ(message.buttons, message.text == kChangedElsewhereQuestion
                                           ? MessageButtons::YesNoDefaultNo
                                           : MessageButtons::YesNoCancelDefaultCancel);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Value(kCurrentUser, kSettingsKey, u"Data"), c.after);
    }
}

// The answer given while the store changes again applies to a new merge against the newer list;
// only a conflict not yet answered is asked about.
TEST_F(StoredSettingsTest, AChangeWhileTheConflictBoxIsOpenIsMergedAndOnlyNewConflictsAsked) {
    // A toolkit that, at each message it shows, writes the next queued account text through
    // another handle until the queue runs out.
    class WritingWhileAsked : public ScriptedToolkit {
      public:
        WritingWhileAsked(RegistryApi& other, std::vector<std::u16string> writes)
            : other_(other), writes_(std::move(writes)) {}
        MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon,
                                  MessageButtons buttons, const std::u16string& title) override {
            // Once every queued text is written, later messages are only recorded and answered.
            if (next_ < writes_.size()) {
                RegWriteBinary(other_, kCurrentUser, kSettingsKey, u"Data",
                               Protect(writes_[next_++]));
            }
            return ScriptedToolkit::ShowMessage(text, icon, buttons, title);
        }

      private:
        RegistryApi& other_;
        std::vector<std::u16string> writes_;
        std::size_t next_ = 0;
    };
    struct Case {
        const char* name;
        std::vector<std::u16string> whileAsked;  // what the other program saves at each box
        std::vector<MessageAnswer> answers;
        std::size_t boxes;
        std::u16string after;
    };
    // In the first case the new list still puts anna in conflict (p2 against p4), and Yes was
    // already given, so no new box appears; bob keeps the window's p2 and carl is added. In the
    // second, No took their anna/p3, which is unchanged, while bob is now changed on both sides,
    // so only bob is asked about and Yes keeps p2.
    const std::vector<Case> cases = {
        {"a new password again and an added account: no new conflict",
         {u"OVanna\0p4\0\0bob\0p1\0\0carl\0pc\0\0"s},
         {MessageAnswer::Yes},
         1,
         u"OVanna\0p2\0\0bob\0p2\0\0carl\0pc\0\0"s},
        {"No, then bob changed on both: asked about bob alone",
         {u"OVanna\0p3\0\0bob\0p3\0\0"s},
         {MessageAnswer::No, MessageAnswer::Yes},
         2,
         u"OVanna\0p3\0\0bob\0p2\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
        Write(kCurrentUser, kSettingsKey, u"Data", Protect(u"OVanna\0p1\0\0bob\0p1\0\0"s));
        EXPECT_FALSE(Start().has_value());
        // The window sets both passwords to p2.
        Accounts.Set(0, Accounts[0].Login, u"p2");
        Accounts.Set(1, Accounts[1].Login, u"p2");
        auto other = store.Reopen();
        // anna changed on both sides: a conflict; bob changed by the window alone.
        RegWriteBinary(*other, kCurrentUser, kSettingsKey, u"Data",
                       Protect(u"OVanna\0p3\0\0bob\0p1\0\0"s));
        WritingWhileAsked toolkit(*other, c.whileAsked);
        toolkit.answers.assign(c.answers.begin(), c.answers.end());

        // Every case ends with a stored list.
        EXPECT_TRUE(Save(toolkit));

        ASSERT_EQ(toolkit.messages.size(), c.boxes);
        EXPECT_EQ(toolkit.messages[0].text,
                  u"These accounts were changed both here and by another program since Orvane "
                  u"Config started: anna. Keep the versions from this window?");
        if (c.boxes > 1) {
            EXPECT_EQ(toolkit.messages[1].text,
                      u"These accounts were changed both here and by another program since "
                      u"Orvane Config started: bob. Keep the versions from this window?");
        }
        EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()), c.after);
    }
}

// The load keeps no stored bytes that the text makes again; bytes another writer made otherwise
// (a byte that no text keeps) read as the same accounts and are kept, since the text would not
// make them. Either way a save asks nothing and writes the table.
TEST_F(StoredSettingsTest, TheLoadLeavesOutOnlyTheBytesItsTextMakesAgain) {
    const std::u16string text = u"OVanna\0p1\0\0"s;
    // Builds the plaintext bytes, sets the byte at `at` to 1, and encrypts them directly with
    // CRijndael. This yields stored bytes the account text would not produce.
    const auto made = [&text](std::size_t at) {
        Bytes message = TextToBytes(text);
        message[at] = 1;
        // The encryption result is dereferenced unchecked.
        return *CRijndael().EncryptData(message, TextToBytes(GetPassPhrase()));
    };
    // The text has 11 characters, so "the last byte set" uses index 4 * 11 - 4 = 40.
    const struct {
        const char* name;
        Bytes data;
        bool leftOut;
    } cases[] = {
        {"this program's", Protect(text), true},
        {"a high byte set", made(6), false},
        {"the last byte set", made(4 * text.size() - 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 1);
        Write(kCurrentUser, kSettingsKey, u"Data", c.data);
        EXPECT_FALSE(Start().has_value());
        EXPECT_EQ(Logins(), std::vector<std::u16string>{u"anna"});
        // Only the program's own bytes are left out; loaded.data then holds no bytes, and the save
        // needs none of them to see the store unchanged.
        EXPECT_EQ(loaded.dataBytesLeftOut, c.leftOut);
        ASSERT_TRUE(loaded.data.has_value());
        EXPECT_EQ(loaded.data->data, c.leftOut ? Bytes() : c.data);
        AppendAccount(u"bob", u"pb");
        ScriptedToolkit toolkit;
        // Either way, the save finds the store as the start left it, so it asks nothing and
        // appends bob to anna.
        EXPECT_TRUE(Save(toolkit));
        EXPECT_TRUE(toolkit.messages.empty());
        EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()),
                  u"OVanna\0p1\0\0bob\0pb\0\0"s);
    }
}

}  // namespace
}  // namespace orvane
