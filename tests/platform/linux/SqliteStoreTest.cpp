// What only the SQLite store does: where its files go, their modes, the layout another program
// reads, and how it copes with damage, missing rights and writers killed mid-write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/PlatformRegistry.h"
#include "platform/Registry.h"
#include "platform/linux/SqliteRegistry.h"
#include "platform/linux/StorePaths.h"
#include "tests/support/FileContent.h"
#include "tests/support/InChildProcess.h"
#include "tests/support/TempFolder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Mode;
using testing::ReadFile;
using testing::WriteFile;
using namespace std::string_literals;

// The key most tests write under. The layout test finds its values under this path written in
// other letter case.
const std::u16string kSettingsKey = u"Software\\Orvane";

// Sets or unsets an environment variable for one test, restoring it afterwards.
class ScopedVariable {
  public:
    // The current value is copied before anything changes, since the pointer from getenv need not
    // stay valid once the variable is set again.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) {
            old_ = old;
        }
        // A null value unsets the variable. An empty string sets it to empty, which the store-path
        // rows expect to be treated as unset.
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ScopedVariable(const char* name, const std::string& value)
        : ScopedVariable(name, value.c_str()) {}
    // Puts back the saved value, or unsets the variable when there was none, so one test's
    // environment does not leak into the next.
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive this object. The tests pass literals and
    // the store's variable-name constants.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SqliteStoreTest, StorePathsFollowTheEnvironment) {
    // A null field leaves that variable unset for the row.
    struct Case {
        const char* name;
        const char* userStore;
        const char* xdgConfigHome;
        const char* home;
        std::string expected;
    };
    // The rows give the order of lookup: the store's own variable when non-empty, then
    // XDG_CONFIG_HOME when absolute, then HOME with .config. For example, "cfg" as the XDG folder
    // and "/home/u" as home give /home/u/.config/orvane/user.db.
    const std::vector<Case> cases = {
        {"explicit file", "/srv/a/b.db", "/xdg", "/home/u", "/srv/a/b.db"},
        {"empty variable is unset", "", "/xdg", "/home/u", "/xdg/orvane/user.db"},
        {"XDG folder", nullptr, "/xdg", "/home/u", "/xdg/orvane/user.db"},
        {"relative XDG folder is ignored", nullptr, "cfg", "/home/u",
         "/home/u/.config/orvane/user.db"},
        {"home folder", nullptr, nullptr, "/home/u", "/home/u/.config/orvane/user.db"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, these restore the three variables at the end of each row, in
        // reverse order.
        ScopedVariable user(kUserStoreVariable, c.userStore);
        ScopedVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(UserStorePath(), c.expected) << c.name;
    }

    {
        // With its variable unset, the machine store has a fixed path. With it set, the value is
        // used as given.
        ScopedVariable machine(kMachineStoreVariable, nullptr);
        EXPECT_EQ(MachineStorePath(), "/etc/orvane/machine.db");
    }
    ScopedVariable machine(kMachineStoreVariable, "/srv/m.db");
    EXPECT_EQ(MachineStorePath(), "/srv/m.db");
}

TEST(SqliteStoreTest, FilesAppearOnTheFirstWriteWithPrivateModes) {
    const testing::TempFolder temp;
    // With no umask the modes seen are the ones the store asks for, not the default 0644.
    const mode_t oldMask = ::umask(0);
    ScopedVariable user(kUserStoreVariable, nullptr);
    ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
    ScopedVariable home("HOME", temp / "home");
    ScopedVariable machine(kMachineStoreVariable, temp / "etc/orvane/machine.db");
    // Opened after the variables are set, so both store paths fall inside the temporary folder.
    const auto registry = OpenPlatformRegistry();

    // Reads and deletes create nothing.
    EXPECT_EQ(RegReadDword(*registry, kCurrentUser, kSettingsKey, u"VC", 0), 0);
    EXPECT_EQ(
        RegReadString(*registry, kLocalMachine, u"Software\\Skype\\Phone", u"SkypePath", u"none"),
        u"none");
    // A delete reports failure when there is no store to delete from.
    EXPECT_NE(registry->DeleteKey(kCurrentUser, u"Software\\Orvne"), kRegOk);
    EXPECT_NE(registry->DeleteKey(kLocalMachine, u"Software\\Orvne"), kRegOk);
    EXPECT_FALSE(fs::exists(temp / "home"));
    EXPECT_FALSE(fs::exists(temp / "etc"));

    // The first write creates .config, orvane and user.db, giving both folders 0700 and the file
    // 0600.
    RegWriteDword(*registry, kCurrentUser, kSettingsKey, u"VC", 1);
    EXPECT_EQ(RegReadDword(*registry, kCurrentUser, kSettingsKey, u"VC", 0), 1);
    EXPECT_EQ(Mode(temp / "home/.config"), 0700U);
    EXPECT_EQ(Mode(temp / "home/.config/orvane"), 0700U);
    EXPECT_EQ(Mode(temp / "home/.config/orvane/user.db"), 0600U);
    // Once the write has finished, no rollback journal is left beside the file.
    EXPECT_FALSE(fs::exists(temp / "home/.config/orvane/user.db-journal"));

    // The machine's store is for every user to read.
    RegWriteDword(*registry, kLocalMachine, kSettingsKey, u"VC", 2);
    // The folder is 0755 and the file 0644: readable by all, writable only by the owner.
    EXPECT_EQ(Mode(temp / "etc/orvane"), 0755U);
    EXPECT_EQ(Mode(temp / "etc/orvane/machine.db"), 0644U);
    EXPECT_EQ(RegReadDword(*registry, kLocalMachine, kSettingsKey, u"VC", 0), 2);
    // The two roots are separate files, and each keeps its own VC.
    EXPECT_EQ(RegReadDword(*registry, kCurrentUser, kSettingsKey, u"VC", 0), 1);

    // The XDG folder, when set, takes the place of ~/.config.
    ScopedVariable xdgSet("XDG_CONFIG_HOME", temp / "xdg");
    // A new registry is opened so it sees the changed variable. Its write creates the store under
    // the XDG folder instead.
    RegWriteDword(*OpenPlatformRegistry(), kCurrentUser, kSettingsKey, u"VC", 3);
    EXPECT_EQ(Mode(temp / "xdg/orvane/user.db"), 0600U);
    ::umask(oldMask);
}

// A user's store made wider by hand (or by an older version) is narrowed before anything is
// written into it, so that its journal, which takes the file's mode, is private as well.
TEST(SqliteStoreTest, WritesNarrowAWiderUserStoreAndItsJournal) {
    const testing::TempFolder temp;
    const mode_t oldMask = ::umask(0);
    // Paths passed straight to the constructor bypass the environment.
    const std::string user = temp / "user.db";
    const std::string machine = temp / "machine.db";
    {
        SqliteRegistry registry(user, machine);
        RegWriteDword(registry, kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteDword(registry, kLocalMachine, kSettingsKey, u"VC", 1);
    }
    // Both files are widened to 0666 after the registry above has gone out of scope.
    for (const std::string& file : {user, machine}) {
        ::chmod(file.c_str(), 0666);
    }
    SqliteRegistry registry(user, machine);
    EXPECT_EQ(RegReadDword(registry, kCurrentUser, kSettingsKey, u"VC", 0), 1);
    EXPECT_EQ(Mode(user), 0666U) << "a read changes nothing";

    RegKey key = kNoKey;
    ASSERT_EQ(registry.CreateKey(kCurrentUser, kSettingsKey, key), kRegOk);
    const Bytes big(3 * 4096, 0x42);
    EXPECT_EQ(registry.SetValue(key, u"Data", kRegBinary, big.data(),
                                static_cast<std::uint32_t>(big.size())),
              kRegOk);
    // Checked while the key is still open, before CloseKey. Both the journal and the store itself
    // must already be 0600.
    ASSERT_TRUE(fs::exists(user + "-journal"));
    EXPECT_EQ(Mode(user + "-journal"), 0600U);
    EXPECT_EQ(Mode(user), 0600U);
    registry.CloseKey(key);

    // The machine's store is every user's to read and keeps its mode.
    RegWriteDword(registry, kLocalMachine, kSettingsKey, u"VC", 2);
    EXPECT_EQ(Mode(machine), 0666U);
    ::umask(oldMask);
}

// The documented layout, as a launcher reads it with plain SQL, and a value written that way.
TEST(SqliteStoreTest, LayoutIsTheOneAnotherProgramReads) {
    const testing::TempFolder temp;
    SqliteRegistry registry(temp / "user.db", temp / "machine.db");
    RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Data", Bytes{0xDE, 0xAD, 0x00});
    // -2 is kept as the bytes FE FF FF FF, the little-endian form of 0xFFFFFFFE, with type 4, as
    // the last query below expects.
    RegWriteDword(registry, kCurrentUser, kSettingsKey, u"DataVersion", -2);
    // This goes to machine.db, so user.db holds only the two values above.
    RegWriteDword(registry, kLocalMachine, u"Software\\Skype\\Phone", u"Other", 0);

    sqlite3* db = nullptr;
    // Opened read-only with plain SQLite, as another program would open it.
    ASSERT_EQ(sqlite3_open_v2((temp / "user.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // Turns each row into one string, with every column followed by '|'. Blobs appear as uppercase
    // hex, NULL as the word NULL, and anything else as its text. A row of type 3 and blob DE AD 00
    // becomes "3|DEAD00|".
    const auto rows = [db](const char* sql) {
        std::vector<std::string> found;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_BLOB) {
                    const auto* bytes =
                        static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
                    for (int j = 0; j < sqlite3_column_bytes(stmt, i); ++j) {
                        static const char kHex[] = "0123456789ABCDEF";
                        row += kHex[bytes[j] >> 4];
                        row += kHex[bytes[j] & 15];
                    }
                } else if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                    row += "NULL";
                } else {
                    row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                }
                row += '|';
            }
            found.push_back(row);
        }
        sqlite3_finalize(stmt);
        return found;
    };
    // The damage test expects a store with a higher user_version than this one to be left alone.
    EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"1|"});
    // Each key has one row with its parent's path. The root is the empty path with a NULL parent,
    // and the parent of Software is the empty path.
    EXPECT_EQ(rows("SELECT path, parent FROM reg_keys ORDER BY path"),
              (std::vector<std::string>{"|NULL|", "Software||", "Software\\Orvane|Software|"}));
    // The C++ escape leaves a single backslash in the SQL. The row is found although key and name
    // differ in letter case from what was written.
    EXPECT_EQ(rows("SELECT type, data FROM reg_values "
                   "WHERE key = 'SOFTWARE\\orvane' AND name = 'data'"),
              std::vector<std::string>{"3|DEAD00|"});
    // Both values are stored as blobs, the DWORD included.
    EXPECT_EQ(rows("SELECT name, type, typeof(data), data FROM reg_values ORDER BY name"),
              (std::vector<std::string>{"Data|3|blob|DEAD00|", "DataVersion|4|blob|FEFFFFFF|"}));
    sqlite3_close(db);

    // Text as an installer would put it there: UTF-16LE bytes with their terminator.
    ASSERT_EQ(sqlite3_open_v2((temp / "machine.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // The key is written all in lower case, and the name in a case the read below does not use.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO reg_values (key, name, type, data) VALUES "
                           "('software\\skype\\phone', 'SkypePath', 1, "
                           "X'43003A005C0053006B00790070006500E900000000')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The read matches key and name regardless of case and returns the text without its
    // terminator.
    EXPECT_EQ(RegReadString(registry, kLocalMachine, u"Software\\Skype\\Phone", u"skypepath", u""),
              u"C:\\Skype\u00E9");
}

TEST(SqliteStoreTest, DamagedStoreReadsDefaultsAndIsLeftAlone) {
    const testing::TempFolder temp;
    // A store whose tables were overwritten past the first page, which holds the schema.
    {
        // The 100-byte value makes the file grow past its first page, which the ASSERT below
        // relies on.
        SqliteRegistry registry(temp / "broken.db", "");
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Data", Bytes(100, 7));
    }
    std::string broken = ReadFile(temp / "broken.db");
    ASSERT_GT(broken.size(), 4096U);
    // Every byte from offset 4096 on is overwritten, leaving the first page as it was written.
    std::fill(broken.begin() + 4096, broken.end(), '\xA5');

    // A database of some later format, which this version must not touch.
    sqlite3* db = nullptr;
    // user_version 2 is higher than the 1 this store writes.
    ASSERT_EQ(sqlite3_open((temp / "later.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 2;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    std::string garbage;
    // 8192 bytes that repeat every 256 and are the same on every run.
    for (int i = 0; i < 8192; ++i) {
        garbage.push_back(static_cast<char>(i * 7 + 3));
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not a database", garbage},
        {"damaged pages", broken},
        {"text", "hello\n"},
        // SQLite alone would take a file this short for an empty database and write into it.
        {"one byte", "x"},
        {"later format", ReadFile(temp / "later.db")}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string file = temp / "store.db";
        // Each case starts from a fresh copy of its bytes.
        WriteFile(file, bytes);
        // The same file serves as both stores, so both roots meet the damage.
        SqliteRegistry registry(file, file);
        for (const RegKey root : {kCurrentUser, kLocalMachine}) {
            // On either root, writes must be dropped quietly, reads must return the defaults
            // given, and deletes must report failure.
            RegWriteBinary(registry, root, kSettingsKey, u"Data", Bytes{1, 2, 3});
            RegWriteDword(registry, root, u"Software\\New", u"VC", 1);
            EXPECT_EQ(RegReadBinary(registry, root, kSettingsKey, u"Data", Bytes{0}), Bytes{0});
            EXPECT_EQ(RegReadDword(registry, root, u"Software\\New", u"VC", -7), -7);
            EXPECT_EQ(RegReadString(registry, root, kSettingsKey, u"Data", u"none"), u"none");
            EXPECT_NE(registry.DeleteKey(root, kSettingsKey), kRegOk);
        }
        // Byte-for-byte equality shows that no write, repair or schema creation reached the file.
        EXPECT_EQ(ReadFile(file), bytes) << "the file was changed";
        EXPECT_FALSE(fs::exists(file + "-journal"));
    }
}

// A normal user may read the machine's store but not change it; CI runs as root, which file
// modes do not stop, so there the check runs in a child that has given root up.
TEST(SqliteStoreTest, MachineStoreThatCannotBeWrittenIsStillRead) {
    const testing::TempFolder temp;
    const std::string file = temp / "etc/orvane/machine.db";
    {
        // The user store path is left empty here, so only the machine root is used.
        SqliteRegistry registry("", file);
        RegWriteBinary(registry, kLocalMachine, u"Software\\Orvne", u"Data", Bytes{1, 2, 3});
    }
    const std::string before = ReadFile(file);
    // As root, file modes would not stop the writes this test expects to fail.
    const bool root = ::geteuid() == 0;
    if (root) {
        // As root, the temporary folder is opened to others for reading and traversal. The child
        // can then reach the file after giving up root, while the file stays owned by root.
        fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    } else {
        // Otherwise the file becomes read-only and its folder read-and-traverse for the owner
        // alone, so neither the file nor a journal beside it can be written.
        fs::permissions(file,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(temp / "etc/orvane", fs::perms::owner_read | fs::perms::owner_exec);
    }

    // Runs in a child process so that giving up root does not touch the rest of the run. The child
    // returns its failures as text, empty when every check holds.
    const std::string report = testing::InChildProcess([&] {
        // The group is changed first, because once the user ID is no longer root, setgid would be
        // refused.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return std::string("cannot give up root");
        }
        SqliteRegistry registry("", file);
        std::string failures;
        if (RegReadBinary(registry, kLocalMachine, u"Software\\Orvne", u"Data", Bytes{0}) !=
            Bytes{1, 2, 3}) {
            failures += "value not read; ";
        }
        if (registry.DeleteKey(kLocalMachine, u"Software\\Orvne") == kRegOk) {
            failures += "key deleted; ";
        }
        // The write is dropped quietly, so the read must still return the default -7.
        RegWriteDword(registry, kLocalMachine, u"Software\\Orvne", u"VC", 1);
        if (RegReadDword(registry, kLocalMachine, u"Software\\Orvne", u"VC", -7) != -7) {
            failures += "value written; ";
        }
        return failures;
    });
    EXPECT_EQ(report, "");

    // Gives the owner full rights on the folder again so the temporary folder can be removed. As
    // root, the modes do not hinder removal.
    if (!root) {
        fs::permissions(temp / "etc/orvane", fs::perms::owner_all);
    }
    // Nothing the child did may have changed the file.
    EXPECT_EQ(ReadFile(file), before);
}

TEST(SqliteStoreTest, StoreThatCannotBeCreatedDropsWritesQuietly) {
    const testing::TempFolder temp;
    // A regular file where a folder should be stops root as well as any user.
    WriteFile(temp / "blocker", "x");
    // Creating the orvane folder fails because blocker is a file, not a folder.
    const std::string file = temp / "blocker/orvane/user.db";
    SqliteRegistry registry(file, temp / "blocker/machine.db");
    // For each root, writes are dropped, reads give the defaults and deletes fail.
    for (const RegKey root : {kCurrentUser, kLocalMachine}) {
        RegWriteBinary(registry, root, kSettingsKey, u"Data", Bytes{1});
        RegWriteDword(registry, root, kSettingsKey, u"VC", 1);
        EXPECT_EQ(RegReadBinary(registry, root, kSettingsKey, u"Data", Bytes{0}), Bytes{0});
        EXPECT_EQ(RegReadDword(registry, root, kSettingsKey, u"VC", -7), -7);
        EXPECT_NE(registry.DeleteKey(root, kSettingsKey), kRegOk);
    }
    EXPECT_EQ(ReadFile(temp / "blocker"), "x");
}

TEST(SqliteStoreTest, InvalidNamesAreRefused) {
    const testing::TempFolder temp;
    SqliteRegistry registry(temp / "user.db", "");
    // A lone high surrogate, used to make a name that cannot be stored.
    const std::u16string lone(1, char16_t{0xD800});
    // The refused paths: an empty part between two backslashes, a leading backslash, a trailing
    // backslash, and a part holding a lone surrogate.
    for (const std::u16string& path :
         {u"Software\\\\Orvane"s, u"\\Software"s, u"Software\\"s, u"Software\\" + lone}) {
        // Starts at a non-null value so the test can see CreateKey reset it to kNoKey on failure.
        RegKey key = 12345;
        EXPECT_NE(registry.CreateKey(kCurrentUser, path, key), kRegOk);
        EXPECT_EQ(key, kNoKey);
    }
    // A value name holding a lone surrogate is not stored, so the read gives the default.
    RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Bad" + lone, Bytes{1});
    EXPECT_EQ(RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Bad" + lone, Bytes{0}),
              Bytes{0});
    RegKey key = 12345;
    // OpenKey refuses the same empty part and also clears its key.
    EXPECT_NE(registry.OpenKey(kCurrentUser, u"Software\\\\Orvane", key), kRegOk);
    EXPECT_EQ(key, kNoKey);
}

// Each value tells whether it is whole: its length and every byte follow from its first four.
Bytes Pattern(std::uint32_t serial) {
    // The length is 3000 plus (serial * 7919) % 20000, so between 3000 and 22,999 bytes. Serial 0
    // gives 3000, 1 gives 10,919, and 3 gives 23,757 % 20,000 + 3000 = 6757.
    Bytes bytes(3000 + serial * 7919 % 20000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes 0 to 3 hold the serial in little-endian order. Each later byte is the low eight
        // bits of serial * 31 + i.
        bytes[i] = static_cast<std::uint8_t>(i < 4 ? serial >> (8 * i) : serial * 31 + i);
    }
    return bytes;
}

// Reads the serial from the first four bytes and accepts it only when the whole value equals
// Pattern(serial). A missing, short, cut or mixed value gives nothing.
std::optional<std::uint32_t> SerialOf(const ByteArray& bytes) {
    if (!bytes || bytes->size() < 4) {
        return std::nullopt;
    }
    std::uint32_t serial = 0;
    // Builds from byte 3 down to byte 0, matching the little-endian order Pattern uses.
    for (int i = 3; i >= 0; --i) {
        serial = serial << 8 | (*bytes)[static_cast<std::size_t>(i)];
    }
    return Pattern(serial) == *bytes ? std::optional(serial) : std::nullopt;
}

// Readers in one process and writers in others, killed at random points, share one store. Every
// value read must be whole and never older than one already seen.
TEST(SqliteStoreTest, WriterKilledMidWriteLeavesOldOrNewValueAndReadersNeverSeeHalf) {
    const testing::TempFolder temp;
    const std::string file = temp / "user.db";
    // Unset when the read gave up waiting for the writer's lock, which is no torn value.
    const auto read = [&file] {
        SqliteRegistry registry(file, "");
        // With nullopt as the default, a failed read stays unset instead of looking like a value.
        return RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Data", std::nullopt);
    };
    {
        SqliteRegistry registry(file, "");
        // Serial 0 is in place before any other process starts.
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Data", Pattern(0));
    }

    // A reader in another process checks every value it sees until told to stop.
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(stop[1]);
        ::close(results[0]);
        std::uint32_t reads = 0;
        std::uint32_t torn = 0;
        std::uint32_t last = 0;
        pollfd done{stop[0], POLLIN, 0};
        // A zero timeout polls without waiting, so the loop reads as fast as it can.
        while (::poll(&done, 1, 0) == 0) {
            const ByteArray value = read();
            if (!value) {
                // Failed reads are neither counted nor checked.
                continue;
            }
            const std::optional<std::uint32_t> serial = SerialOf(value);
            ++reads;
            // A value that fails the pattern, or whose serial is lower than one already seen,
            // counts as torn. An equal serial is fine.
            if (!serial || *serial < last) {
                ++torn;
            } else {
                last = *serial;
            }
        }
        const std::uint32_t counts[2] = {reads, torn};
        // The counts go back through the second pipe. _exit then ends the child without running
        // the exit handlers it inherited from the test process.
        const ssize_t ignored = ::write(results[1], counts, sizeof counts);
        static_cast<void>(ignored);
        ::_exit(0);
    }
    ::close(stop[0]);
    ::close(results[1]);

    const std::string journal = file + "-journal";
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 random(20240229);
    std::uint32_t last = 0;
    int interrupted = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t writer = ::fork();
        // The writer child starts from the serial it reads and writes ever higher ones until it is
        // killed. It never returns.
        if (writer == 0) {
            ByteArray current;
            // A read can fail while another process holds the lock, so it retries until one
            // succeeds.
            while (!current) {
                current = read();
            }
            SqliteRegistry registry(file, "");
            // value_or(0) makes the writer start at 1 when the value read is not a pattern.
            for (std::uint32_t serial = SerialOf(current).value_or(0) + 1;; ++serial) {
                RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Data", Pattern(serial));
                // Back to back, writes would keep the lock from readers for seconds on end.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // Let it commit at least one value, then kill it while a later write is under way,
        // which is while its rollback journal exists.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits until a serial above last has been committed, or the 20-second deadline passes.
        while (SerialOf(read()).value_or(0) <= last &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Spins without sleeping so as not to miss the short time the journal exists.
        while (!fs::exists(journal) && std::chrono::steady_clock::now() < deadline) {
        }
        // A random delay below 2 ms makes the kill land at varying points within the write.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        // A journal still present after the kill means the writer died inside a write.
        interrupted += fs::exists(journal) ? 1 : 0;

        // The next open must yield a whole value. With SQLite's rollback journal, an interrupted
        // write is undone, leaving the last committed one.
        const std::optional<std::uint32_t> serial = SerialOf(read());
        ASSERT_TRUE(serial.has_value()) << "round " << round << ": neither the old nor a new value";
        // Must be above last, because the waiting loop saw a newer committed value before the
        // kill.
        EXPECT_GT(*serial, last) << "round " << round << ": no write committed";
        last = *serial;
    }

    // At least one of the 12 rounds must have tested an interrupted write.
    EXPECT_GT(interrupted, 0) << "no kill landed inside a write";

    ::close(stop[1]);
    // Closing the stop pipe above ends the reader's loop, and the reader then sends its two
    // counts.
    std::uint32_t counts[2] = {0, 0};
    EXPECT_EQ(::read(results[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
    ::close(results[0]);
    ::waitpid(reader, nullptr, 0);
    EXPECT_GT(counts[0], 0U) << "the reader never read";
    // No read may have been torn or gone backwards.
    EXPECT_EQ(counts[1], 0U) << "of " << counts[0] << " reads";
}

}  // namespace
}  // namespace orvane
