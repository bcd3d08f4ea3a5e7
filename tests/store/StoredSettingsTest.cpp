// Loading, moving and saving the account table against the real settings store.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
using testing::ProcessEnded;
using testing::RegistryFault;
using testing::ScriptedToolkit;
using testing::SettingsKeys;
using testing::TestStore;

const ByteArray kAbsent;  // reading with this default tells an absent value apart

Bytes Protect(const std::u16string& accountText) {
    return *EncryptText(accountText, GetPassPhrase());
}

class StoredSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAccountTable(); }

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
    std::vector<std::u16string> Logins() {
        std::vector<std::u16string> logins;
        for (std::int32_t i = 0; i <= AccountCount; ++i)
            logins.push_back(Accounts[std::size_t(i)].Login);
        return logins;
    }
    // Runs the load as a start of the program does and returns the one message it showed.
    std::optional<testing::ShownMessage> Start() {
        ScriptedToolkit toolkit;
        auto registry = store.Reopen();
        EXPECT_EQ(LoadStoredAccounts(*registry, toolkit), LoadOutcome::Loaded);
        EXPECT_LE(toolkit.messages.size(), 1u);
        if (toolkit.messages.empty()) return std::nullopt;
        return toolkit.messages[0];
    }
    // Saves; true when the process was ended as after a save that took.
    bool Save(ScriptedToolkit& toolkit) {
        try {
            SaveStoredAccounts(reg(), toolkit, toolkit);
        } catch (const ProcessEnded&) {
            return true;
        }
        return false;
    }

    TestStore store{SettingsKeys()};
};

TEST_F(StoredSettingsTest, WhatAStartDoesWithData) {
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
        store.registry().DeleteKey(kCurrentUser, kSettingsKey);
        RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
        if (c.data) Write(kCurrentUser, kSettingsKey, u"Data", *c.data);

        const auto shown = Start();

        ASSERT_EQ(shown.has_value(), c.message.has_value());
        if (shown) {
            EXPECT_EQ(shown->text, *c.message);
            EXPECT_EQ(shown->icon, *c.message == kFirstRunNotice ? MessageIcon::Information
                                                                 : MessageIcon::Warning);
            EXPECT_EQ(shown->buttons, MessageButtons::Ok);
            EXPECT_EQ(shown->title, u"Orvane_Config");
        }
        EXPECT_EQ(Logins(), c.logins);
        if (c.data && c.data->empty()) {
            EXPECT_TRUE(Read(kCurrentUser, kSettingsKey, u"Data") == kAbsent);  // reads as absent
        } else {
            EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), c.dataAfter);
        }
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid"), c.setAside);
    }
}

TEST_F(StoredSettingsTest, DataOfAnotherTypeGivesTheNoticeAndStays) {
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    WriteString(u"Data", u"text");
    EXPECT_EQ(Start()->text, kFirstRunNotice);
    EXPECT_EQ(RegReadString(reg(), kCurrentUser, kSettingsKey, u"Data", u"gone"), u"text");
}

TEST_F(StoredSettingsTest, FirstStartWithNothingStoredMarksTheMoveAsDone) {
    EXPECT_EQ(Start()->text, kFirstRunNotice);
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), Bytes{0});
    EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0), 1);
    EXPECT_EQ(Start()->text, kFirstRunNotice) << "the next start skips the move";
}

TEST_F(StoredSettingsTest, LegacyDataUnderTheCurrentUserMovesAndLoads) {
    const Bytes legacy = Protect(u"OVold\0po\0\0"s);
    Write(kCurrentUser, kLegacySettingsKey, u"Data", legacy);
    Write(kLocalMachine, kLegacySettingsKey, u"Data", Bytes{9});

    EXPECT_FALSE(Start().has_value());

    EXPECT_EQ(Logins(), std::vector<std::u16string>{u"old"});
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), legacy);
    RegKey gone = 1;
    EXPECT_NE(reg().OpenKey(kCurrentUser, kLegacySettingsKey, gone), kRegOk);
    EXPECT_NE(reg().OpenKey(kLocalMachine, kLegacySettingsKey, gone), kRegOk);
}

TEST_F(StoredSettingsTest, LegacyDataOnlyUnderTheMachineIsNotMoved) {
    Write(kLocalMachine, kLegacySettingsKey, u"Data", Protect(u"OVm\0p\0\0"s));
    EXPECT_EQ(Start()->text, kFirstRunNotice);
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), Bytes{0});
    RegKey gone = 1;
    EXPECT_NE(reg().OpenKey(kLocalMachine, kLegacySettingsKey, gone), kRegOk)
        << "deleted all the same";
}

// Legacy data is moved unchecked and then read like any other Data.
TEST_F(StoredSettingsTest, LegacyDataOfEveryKindIsMovedAsItIs) {
    struct Case {
        const char* name;
        std::optional<Bytes> binary;  // nullopt: the legacy Data is text instead
        std::u16string message;
        std::optional<Bytes> dataAfter, setAside;
    };
    const std::vector<Case> cases = {
        {"a short marker", Bytes{7, 7}, kFirstRunNotice, Bytes{7, 7}, std::nullopt},
        {"unreadable bytes", Bytes{1, 2, 3}, kInvalidDataWarning, Bytes(4, 0), Bytes{1, 2, 3}},
        {"text instead of bytes", std::nullopt, kFirstRunNotice, Bytes{0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg().DeleteKey(kCurrentUser, kSettingsKey);
        if (c.binary) {
            Write(kCurrentUser, kLegacySettingsKey, u"Data", *c.binary);
        } else {
            testing::WriteRegistryText(reg(), kCurrentUser, kLegacySettingsKey, u"Data", u"x");
        }

        EXPECT_EQ(Start()->text, c.message);
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), c.dataAfter);
        EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid"), c.setAside);
        RegKey gone = 1;
        EXPECT_NE(reg().OpenKey(kCurrentUser, kLegacySettingsKey, gone), kRegOk);
    }
}

TEST_F(StoredSettingsTest, AMachineKeyThatCannotBeDeletedDoesNotStopTheMove) {
    if (!store.BreakWrites(kLocalMachine)) {
        GTEST_SKIP() << "Wine does not let a test make its registry refuse writes";
    }
    Write(kCurrentUser, kLegacySettingsKey, u"Data", Protect(u"OVold\0po\0\0"s));
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), std::vector<std::u16string>{u"old"});
    EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0), 1);
}

TEST_F(StoredSettingsTest, ARepeatedMoveKeepsSavedAccountsUnlessLegacyDataExists) {
    const Bytes saved = Protect(u"OVsaved\0ps\0\0"s);
    const Bytes legacy = Protect(u"OVlegacy\0pl\0\0"s);
    struct Case {
        const char* name;
        bool writeVc;  // VC present as 0, or absent
        bool asText;   // VC of another type
        bool legacyPresent;
        std::u16string login;
    };
    const Case cases[] = {
        {"VC reset to 0, no legacy key", true, false, false, u"saved"},
        {"VC deleted, no legacy key", false, false, false, u"saved"},
        {"VC of another type, no legacy key", false, true, false, u"saved"},
        {"VC reset to 0, legacy key back", true, false, true, u"legacy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.registry().DeleteKey(kCurrentUser, kSettingsKey);
        Write(kCurrentUser, kSettingsKey, u"Data", saved);
        if (c.writeVc) RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0);
        if (c.asText) WriteString(u"VC", u"1");
        if (c.legacyPresent) Write(kCurrentUser, kLegacySettingsKey, u"Data", legacy);

        EXPECT_FALSE(Start().has_value());
        EXPECT_EQ(Logins(), std::vector<std::u16string>{c.login});
        EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"VC", 0), 1);
    }
}

TEST_F(StoredSettingsTest, AnyOtherMoveNumberSkipsTheMove) {
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 7);
    Write(kCurrentUser, kLegacySettingsKey, u"Data", Protect(u"OVold\0po\0\0"s));
    EXPECT_EQ(Start()->text, kFirstRunNotice);
    EXPECT_TRUE(Read(kCurrentUser, kLegacySettingsKey, u"Data").has_value());
}

TEST_F(StoredSettingsTest, SaveWithAccountsStoresThemInTableOrderAndEnds) {
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 7);
    AppendAccount(u"zed", u"pz");
    AppendAccount(u"gone", u"pg");
    AppendAccount(u"\u00C9lodie \u20AC", u"p\u4E2D");
    DeleteAccount(u"gone");
    const std::u16string text = BuildAccountText();

    ScriptedToolkit toolkit;
    EXPECT_TRUE(Save(toolkit));
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_EQ(DecryptText(Read(kCurrentUser, kSettingsKey, u"Data"), GetPassPhrase()), text);
    EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 0), 1);

    ResetAccountTable();
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"zed", u"\u00C9lodie \u20AC"}));
    EXPECT_EQ(Accounts[1].Password, u"p\u4E2D");
}

TEST_F(StoredSettingsTest, SaveWithoutAccountsStoresTwoZeroBytesAndKeepsTheVersion) {
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 7);
    Write(kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
    EXPECT_EQ(Start()->text, kInvalidDataWarning);  // nothing added after the warning

    ScriptedToolkit toolkit;
    EXPECT_TRUE(Save(toolkit));
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), Bytes(2, 0));
    EXPECT_EQ(RegReadDword(reg(), kCurrentUser, kSettingsKey, u"DataVersion", 0), 7);
    EXPECT_EQ(Start()->text, kFirstRunNotice);
}

TEST_F(StoredSettingsTest, ASaveThatDidNotTakeSaysSoAndKeepsTheProcess) {
    if (!store.BreakWrites())
        GTEST_SKIP() << "Wine does not let a test make its registry refuse writes";
    AppendAccount(u"anna", u"pa");
    ScriptedToolkit toolkit;
    EXPECT_FALSE(Save(toolkit));
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, u"Settings could not be saved.");
    EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
    EXPECT_EQ(AccountCount, 0) << "the table is kept for another try";
}

// Everything the load could change, as the store holds it.
struct Snapshot {
    std::int32_t moveDone;
    ByteArray data, dataInvalid, legacyData;
    bool legacyUserKey, legacyMachineKey;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(RegistryApi& registry) {
    const auto exists = [&registry](RegKey root) {
        RegKey key = kNoKey;
        const bool found = registry.OpenKey(root, kLegacySettingsKey, key) == kRegOk;
        registry.CloseKey(key);
        return found;
    };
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
    const Case cases[] = {
        {"the settings key", true, false, {kCurrentUser, kSettingsKey, u""}},
        {"VC", true, false, {kCurrentUser, kSettingsKey, u"VC", 33}},
        {"Data", true, false, {kCurrentUser, kSettingsKey, u"Data", 1009}},
        {"the legacy key", false, true, {kCurrentUser, kLegacySettingsKey, u""}},
        {"legacy Data", false, true, {kCurrentUser, kLegacySettingsKey, u"Data", 1016}},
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
        const Snapshot before = Take(reg());

        ScriptedToolkit toolkit;
        FailingRegistry failing(reg(), {c.fault});
        EXPECT_EQ(LoadStoredAccounts(failing, toolkit), LoadOutcome::Ended);

        ASSERT_EQ(toolkit.messages.size(), 1u);
        // The platform words the advice; the load must hand it the read that failed.
        EXPECT_EQ(toolkit.messages[0].text,
                  reg().FailureAdvice({c.fault.root, c.fault.path, c.fault.status, false}));
        EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(toolkit.messages[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
        EXPECT_EQ(AccountCount, -1);
        EXPECT_TRUE(Take(reg()) == before) << "the store was changed";
    }
}

// A write that does not take must not cost the data it was to keep.
TEST_F(StoredSettingsTest, DataIsOnlyGivenUpOnceItsCopyIsStored) {
    const Bytes legacy = Protect(u"OVold\0po\0\0"s);
    Write(kCurrentUser, kLegacySettingsKey, u"Data", legacy);
    const Snapshot before = Take(reg());
    {
        ScriptedToolkit toolkit;
        FailingRegistry failing(reg(), {{kCurrentUser, kSettingsKey, u"Data", 5, true}});
        EXPECT_EQ(LoadStoredAccounts(failing, toolkit), LoadOutcome::Ended);
        ASSERT_EQ(toolkit.messages.size(), 1u);
        EXPECT_EQ(toolkit.messages[0].text,
                  reg().FailureAdvice({kCurrentUser, kSettingsKey, 5, true}));
    }
    EXPECT_TRUE(Take(reg()) == before) << "the legacy key is kept for the next start";
    EXPECT_FALSE(Start().has_value());
    EXPECT_EQ(Logins(), std::vector<std::u16string>{u"old"});

    RegWriteBinary(reg(), kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
    ScriptedToolkit toolkit;
    FailingRegistry failing(reg(), {{kCurrentUser, kSettingsKey, u"DataInvalid", 5, true}});
    // Going on would let the next save replace the only copy of the unreadable data.
    EXPECT_EQ(LoadStoredAccounts(failing, toolkit), LoadOutcome::Ended);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, reg().FailureAdvice({kCurrentUser, kSettingsKey, 5, true}));
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), (Bytes{1, 2, 3}))
        << "kept until it can be set aside";
}

// Another instance, or the launcher, may store accounts while the warning waits for its OK.
TEST_F(StoredSettingsTest, AccountsStoredWhileTheInvalidDataWarningIsOpenAreKept) {
    class StoringWhileShown : public MessageBoxApi {
      public:
        explicit StoringWhileShown(RegistryApi& registry) : registry_(registry) {}
        MessageAnswer ShowMessage(const std::u16string&, MessageIcon, MessageButtons,
                                  const std::u16string&) override {
            RegWriteBinary(registry_, kCurrentUser, kSettingsKey, u"Data", stored);
            return MessageAnswer::Ok;
        }
        const Bytes stored = Protect(u"OVnew\0pn\0\0"s);

      private:
        RegistryApi& registry_;
    };
    const Bytes unreadable = {1, 2, 3};
    Write(kCurrentUser, kSettingsKey, u"Data", unreadable);
    RegWriteDword(reg(), kCurrentUser, kSettingsKey, u"VC", 1);
    auto other = store.Reopen();
    StoringWhileShown messages(*other);

    EXPECT_EQ(LoadStoredAccounts(reg(), messages), LoadOutcome::Loaded);

    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"Data"), messages.stored);
    EXPECT_EQ(Read(kCurrentUser, kSettingsKey, u"DataInvalid"), unreadable);
}

}  // namespace
}  // namespace orvane
