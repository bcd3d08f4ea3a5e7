// The SQLite store beside another program: a save's compare and write, and a command's session
// from its load to its commit; the real store in a temporary folder, the other program a
// connection of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crypto/mdlAES.h"
#include "platform/ForwardingRegistry.h"
#include "platform/Registry.h"
#include "platform/linux/SqliteRegistry.h"
#include "store/AccountTable.h"
#include "store/StoreSession.h"
#include "store/StoredSettings.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TempFolder.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// When the save opens the key to write, right after its compare, the other program stores
// accounts of its own.
class WriterInBetween final : public ForwardingRegistry {
  public:
    WriterInBetween(RegistryApi& real, RegistryApi& other)
        : ForwardingRegistry(real), other_(other) {}

    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override {
        if (!tried) {
            tried = true;
            RegWriteBinary(other_, kCurrentUser, kSettingsKey, u"Data", theirs);
            cameIn = RegReadBinary(other_, kCurrentUser, kSettingsKey, u"Data", {}) == theirs;
        }
        return ForwardingRegistry::CreateKey(root, path, key);
    }

    const ByteArray theirs = EncryptText(u"OVother\0po\0\0"s, GetPassPhrase());
    bool tried = false;
    bool cameIn = false;  // the other program's write was stored before the save's

  private:
    RegistryApi& other_;
};

// The other program's write waits for the save and, the save holding the store longer than
// that write waits, does not happen: it never lands between the compare and the write, where
// the save would replace it unasked.
TEST(SaveBesideAWriterTest, NoOtherWriteComesBetweenTheCompareAndTheWrite) {
    testing::TempFolder folder;
    const std::string file = (folder / "user.db").string();
    SqliteRegistry registry(file, "");
    SqliteRegistry other(file, "");
    testing::ScriptedToolkit toolkit;
    StoredValues loaded;
    ASSERT_EQ(LoadStoredAccounts(registry, toolkit, loaded), LoadOutcome::Loaded);
    AppendAccount(u"anna", u"pa");

    WriterInBetween between(registry, other);
    EXPECT_EQ(SaveStoredAccounts(between, toolkit, loaded), SaveOutcome::Saved);

    EXPECT_TRUE(between.tried);
    EXPECT_FALSE(between.cameIn);
    EXPECT_EQ(
        DecryptText(RegReadBinary(other, kCurrentUser, kSettingsKey, u"Data", {}), GetPassPhrase()),
        u"OVanna\0pa\0\0"s);
    EXPECT_EQ(toolkit.messages.size(), 1u) << "only the first start's notice";
}

// A command's session is one transaction from the load's first write to the save's commit: until
// then the other program sees nothing of it, and a session that never saves keeps nothing, not
// even the markers its load wrote. A reading session writes nothing and creates no file.
TEST(SaveBesideAWriterTest, ACommandsSessionKeepsNothingUntilItsSaveCommits) {
    testing::TempFolder folder;
    const std::string file = (folder / "user.db").string();
    testing::ScriptedToolkit toolkit;
    {
        SqliteRegistry registry(file, "");
        StoreSession reading(registry, toolkit, StoreHold::ReadOnly);
        ASSERT_EQ(reading.Load(), LoadOutcome::Loaded);
        EXPECT_EQ(reading.Save(), SaveOutcome::Failed);
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    SqliteRegistry other(file, "");
    const auto stored = [&other](const char16_t* name) {
        std::optional<RegValue> value;
        RegReadValue(other, kCurrentUser, kSettingsKey, name, value);
        return value;
    };
    {
        SqliteRegistry registry(file, "");
        StoreSession dropped(registry, toolkit, StoreHold::OneTransaction);
        ASSERT_EQ(dropped.Load(), LoadOutcome::Loaded);
        EXPECT_EQ(stored(u"Data"), std::nullopt) << "the load's marker, not yet committed";
    }
    EXPECT_EQ(stored(u"Data"), std::nullopt);
    EXPECT_EQ(stored(u"VC"), std::nullopt);

    SqliteRegistry registry(file, "");
    StoreSession session(registry, toolkit, StoreHold::OneTransaction);
    ASSERT_EQ(session.Load(), LoadOutcome::Loaded);
    AppendAccount(u"anna", u"pa");
    EXPECT_EQ(stored(u"Data"), std::nullopt);
    ASSERT_EQ(session.Save(), SaveOutcome::Saved);
    EXPECT_EQ(
        DecryptText(RegReadBinary(other, kCurrentUser, kSettingsKey, u"Data", {}), GetPassPhrase()),
        u"OVanna\0pa\0\0"s);
    EXPECT_EQ(stored(u"VC"), (RegValue{kRegDword, {1, 0, 0, 0}}));
}

}  // namespace
}  // namespace orvane
