// The SQLite store's write transaction: what a save's compare and write rely on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/Registry.h"
#include "platform/linux/SqliteRegistry.h"
#include "tests/support/TempFolder.h"

namespace orvane {
namespace {

const std::u16string kKey = u"Software\\Orvane";

class SqliteTransactionTest : public ::testing::Test {
  protected:
    std::string File() const { return (folder / "user.db").string(); }

    testing::TempFolder folder;
};

// Inside, the calls see their own writes; outside, nothing of them shows until the end, and then
// all of them at once.
TEST_F(SqliteTransactionTest, OthersSeeTheWritesOnlyWhenItEndsAndThenAllOfThem) {
    SqliteRegistry writer(File(), "");
    SqliteRegistry other(File(), "");
    RegWriteBinary(writer, kCurrentUser, kKey, u"Data", Bytes{1});

    ASSERT_EQ(writer.BeginWriteTransaction(), kRegOk);
    EXPECT_NE(writer.BeginWriteTransaction(), kRegOk) << "not nested";
    EXPECT_EQ(RegReadBinary(writer, kCurrentUser, kKey, u"Data", {}), Bytes{1});
    RegWriteBinary(writer, kCurrentUser, kKey, u"Data", Bytes{2});
    RegWriteDword(writer, kCurrentUser, kKey, u"DataVersion", 1);
    RegWriteBinary(writer, kCurrentUser, u"Software\\Other\\Deeper", u"x", Bytes{3});
    EXPECT_EQ(writer.DeleteKey(kCurrentUser, u"Software\\Other\\Deeper"), kRegOk);
    EXPECT_EQ(RegReadBinary(writer, kCurrentUser, kKey, u"Data", {}), Bytes{2});
    EXPECT_EQ(RegReadBinary(other, kCurrentUser, kKey, u"Data", {}), Bytes{1});
    EXPECT_EQ(RegReadDword(other, kCurrentUser, kKey, u"DataVersion", 0), 0);

    EXPECT_EQ(writer.EndWriteTransaction(), kRegOk);
    EXPECT_NE(writer.EndWriteTransaction(), kRegOk) << "nothing left to end";
    EXPECT_EQ(RegReadBinary(other, kCurrentUser, kKey, u"Data", {}), Bytes{2});
    EXPECT_EQ(RegReadDword(other, kCurrentUser, kKey, u"DataVersion", 0), 1);
    RegKey key = kNoKey;
    EXPECT_EQ(other.OpenKey(kCurrentUser, u"Software\\Other", key), kRegOk);
    other.CloseKey(key);
    EXPECT_NE(other.OpenKey(kCurrentUser, u"Software\\Other\\Deeper", key), kRegOk);
}

// A read transaction holds no write lock: another writer begins its own meanwhile. Inside, keys
// cannot be made and values not written; on a store not made yet it begins nothing and makes
// nothing.
TEST_F(SqliteTransactionTest, AReadTransactionTakesNoWriteLockAndWritesNothing) {
    SqliteRegistry reader(File(), "");
    ASSERT_EQ(reader.BeginReadTransaction(), kRegOk);
    EXPECT_EQ(RegReadBinary(reader, kCurrentUser, kKey, u"Data", {}), ByteArray{});
    EXPECT_EQ(reader.EndReadTransaction(), kRegOk);
    EXPECT_FALSE(std::filesystem::exists(File()));

    SqliteRegistry writer(File(), "");
    RegWriteBinary(writer, kCurrentUser, kKey, u"Data", Bytes{1});
    ASSERT_EQ(reader.BeginReadTransaction(), kRegOk);
    EXPECT_EQ(RegReadBinary(reader, kCurrentUser, kKey, u"Data", {}), Bytes{1});
    RegKey key = kNoKey;
    EXPECT_NE(reader.CreateKey(kCurrentUser, kKey, key), kRegOk);
    EXPECT_NE(reader.DeleteKey(kCurrentUser, kKey), kRegOk);
    // The other writer's commit waits for the end of the read, as a commit waits for readers.
    EXPECT_EQ(writer.BeginWriteTransaction(), kRegOk) << "no write lock is held";
    EXPECT_EQ(reader.EndReadTransaction(), kRegOk);
    EXPECT_EQ(writer.EndWriteTransaction(), kRegOk);
    EXPECT_EQ(RegReadBinary(writer, kCurrentUser, kKey, u"Data", {}), Bytes{1});
}

// No other writer comes in between: another program's write waits for the end, and fails when
// the transaction outlasts its wait.
TEST_F(SqliteTransactionTest, NoOtherWriterComesInBetween) {
    SqliteRegistry writer(File(), "");
    SqliteRegistry other(File(), "");
    RegWriteBinary(writer, kCurrentUser, kKey, u"Data", Bytes{1});

    ASSERT_EQ(writer.BeginWriteTransaction(), kRegOk);
    RegWriteBinary(other, kCurrentUser, kKey, u"Data", Bytes{9});
    RegWriteBinary(writer, kCurrentUser, kKey, u"Data", Bytes{2});
    ASSERT_EQ(writer.EndWriteTransaction(), kRegOk);
    EXPECT_EQ(RegReadBinary(other, kCurrentUser, kKey, u"Data", {}), Bytes{2});

    RegWriteBinary(other, kCurrentUser, kKey, u"Data", Bytes{9});
    EXPECT_EQ(RegReadBinary(writer, kCurrentUser, kKey, u"Data", {}), Bytes{9})
        << "once ended, the store is free again";
}

// A registry closed with its transaction open keeps nothing of it.
TEST_F(SqliteTransactionTest, AnUnfinishedTransactionIsDropped) {
    {
        SqliteRegistry writer(File(), "");
        RegWriteBinary(writer, kCurrentUser, kKey, u"Data", Bytes{1});
        ASSERT_EQ(writer.BeginWriteTransaction(), kRegOk);
        RegWriteBinary(writer, kCurrentUser, kKey, u"Data", Bytes{2});
        RegKey open = kNoKey;
        ASSERT_EQ(writer.CreateKey(kCurrentUser, kKey, open), kRegOk);  // left open on purpose
    }
    SqliteRegistry reader(File(), "");
    EXPECT_EQ(RegReadBinary(reader, kCurrentUser, kKey, u"Data", {}), Bytes{1});
}

}  // namespace
}  // namespace orvane
