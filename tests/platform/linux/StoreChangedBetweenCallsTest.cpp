// One registry that keeps its connection from one call to the next, while other programs change,
// replace, move or lock the store file between the calls: each call sees the file as it is now,
// and the connection holds no lock while it waits.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/linux/SqliteRegistry.h"
#include "tests/support/AbandonedWalWrite.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

const std::u16string kKey = u"Software\\Orvane";

void SaveData(const std::string& file, const Bytes& data) {
    SqliteRegistry registry(file, "");
    RegWriteBinary(registry, kCurrentUser, kKey, u"Data", data);
}

// Data as a registry that has never seen the file reads it.
ByteArray DataIn(const std::string& file) {
    SqliteRegistry registry(file, "");
    return RegReadBinary(registry, kCurrentUser, kKey, u"Data", std::nullopt);
}

struct Paths {
    std::string file;   // the store's place
    std::string other;  // another store file, Data 02
};

// Between a read and the next call, the file at the store's place changes in each way another
// program (or the user) can change it. The next read sees the file as it now is, and a write
// goes into that file, never into the one the earlier call read.
TEST(StoreChangedBetweenCallsTest, EachCallSeesTheFileThatIsThereNow) {
    struct Case {
        const char* name;
        std::function<void(const Paths&)> change;
        ByteArray nextRead;   // unset: no Data to read
        bool writable;        // the next write goes into the file at the store's place
        const char* earlier;  // where the file read first now is, which nothing may change
    };
    const std::vector<Case> cases = {
        {"replaced by another store", [](const Paths& p) { fs::rename(p.other, p.file); }, Bytes{2},
         true, "first.db"},
        {"replaced through a link to another store",
         [](const Paths& p) {
             fs::remove(p.file);
             fs::create_symlink(p.other, p.file);
         },
         Bytes{2}, true, "first.db"},
        {"moved aside", [](const Paths& p) { fs::rename(p.file, p.file + ".damaged"); },
         std::nullopt, true, "user.db.damaged"},
        {"removed", [](const Paths& p) { fs::remove(p.file); }, std::nullopt, true, "first.db"},
        {"copied over in place",
         [](const Paths& p) {
             fs::copy_file(p.other, p.file, fs::copy_options::overwrite_existing);
         },
         Bytes{2}, true, nullptr},
        // SQLite alone would take this for an empty database and write into it.
        {"overwritten in place with other bytes", [](const Paths& p) { WriteFile(p.file, "x"); },
         std::nullopt, false, nullptr},
        {"written by another program", [](const Paths& p) { SaveData(p.file, Bytes{3}); }, Bytes{3},
         true, nullptr},
        // A log that does not belong to the file is set aside unused, as at any opening.
        {"given a stray log",
         [](const Paths& p) {
             fs::copy_file(p.file, p.other, fs::copy_options::overwrite_existing);
             ASSERT_EQ(testing::WriteInWalModeAndDie(p.other, "UPDATE reg_values SET data = X'04'"),
                       "");
             fs::copy_file(p.other + "-wal", p.file + "-wal");
             fs::copy_file(p.other + "-shm", p.file + "-shm");
         },
         Bytes{1}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder temp;
        const Paths paths{temp / "user.db", temp / "other.db"};
        SaveData(paths.file, Bytes{1});
        SaveData(paths.other, Bytes{2});
        // The file the first call reads stays reachable under this name wherever it goes.
        fs::create_hard_link(paths.file, temp / "first.db");

        SqliteRegistry registry(paths.file, "");
        ASSERT_EQ(RegReadBinary(registry, kCurrentUser, kKey, u"Data", std::nullopt), Bytes{1});
        const std::string earlierBytes = ReadFile(temp / "first.db");
        c.change(paths);
        const std::string changed = fs::exists(paths.file) ? ReadFile(paths.file) : "";

        EXPECT_EQ(RegReadBinary(registry, kCurrentUser, kKey, u"Data", std::nullopt), c.nextRead);
        RegWriteBinary(registry, kCurrentUser, kKey, u"Data", Bytes{9});
        if (c.writable) {
            EXPECT_EQ(DataIn(paths.file), Bytes{9});
        } else {
            EXPECT_EQ(ReadFile(paths.file), changed) << "the file was written";
        }
        if (c.earlier != nullptr) {
            EXPECT_EQ(ReadFile(temp / c.earlier), earlierBytes) << "the earlier file was written";
        }
        if (std::string(c.name) == "given a stray log") {
            EXPECT_TRUE(fs::exists(paths.file + "-wal.stray"));
        }
    }
}

// Between calls the registry holds no lock on the file, whatever the last call was: another
// program takes the exclusive lock at once, without waiting.
TEST(StoreChangedBetweenCallsTest, NoLockIsHeldBetweenCalls) {
    struct Case {
        const char* name;
        std::function<void(SqliteRegistry&)> call;
    };
    const std::vector<Case> calls = {
        {"the check at start", [](SqliteRegistry& r) { r.CheckUserStore(); }},
        {"a read", [](SqliteRegistry& r) { RegReadBinary(r, kCurrentUser, kKey, u"Data", {}); }},
        {"a read of a missing key",
         [](SqliteRegistry& r) { RegReadBinary(r, kCurrentUser, u"Software\\None", u"Data", {}); }},
        {"a write", [](SqliteRegistry& r) { RegWriteDword(r, kCurrentUser, kKey, u"VC", 1); }},
        {"a key deleted",
         [](SqliteRegistry& r) {
             RegWriteDword(r, kCurrentUser, u"Software\\Gone", u"VC", 1);
             r.DeleteKey(kCurrentUser, u"Software\\Gone");
         }},
        {"a write transaction",
         [](SqliteRegistry& r) {
             ASSERT_EQ(r.BeginWriteTransaction(), kRegOk);
             RegWriteBinary(r, kCurrentUser, kKey, u"Data", Bytes{5});
             ASSERT_EQ(r.EndWriteTransaction(), kRegOk);
         }},
    };
    for (const Case& c : calls) {
        SCOPED_TRACE(c.name);
        const testing::TempFolder temp;
        const std::string file = temp / "user.db";
        SaveData(file, Bytes{1});
        SqliteRegistry registry(file, "");
        c.call(registry);
        // Twice, so that the second call runs on a connection kept from the first.
        c.call(registry);

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other);
        EXPECT_EQ(sqlite3_exec(other, "UPDATE reg_values SET data = X'07' WHERE name = 'Data'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        EXPECT_EQ(RegReadBinary(registry, kCurrentUser, kKey, u"Data", {}), Bytes{7});
    }
}

}  // namespace
}  // namespace orvane
