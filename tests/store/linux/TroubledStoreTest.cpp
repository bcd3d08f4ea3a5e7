// Starts against a user store file that is busy, damaged, another program's, empty, too open,
// closed to the user, beside a stray log, in WAL mode or rebuilt without its checks: the real
// SQLite store in a temporary folder, other processes holding its locks for real.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "platform/linux/SqliteRegistry.h"
#include "store/AccountTable.h"
#include "store/StoredSettings.h"
#include "tests/support/AbandonedWalWrite.h"
#include "tests/support/FileContent.h"
#include "tests/support/InChildProcess.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TempFolder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Mode;
using testing::ReadFile;
using testing::WriteFile;
using namespace std::string_literals;
using testing::ScriptedToolkit;
using testing::ShownMessage;

const std::u16string kAccounts = u"OVanna\0pa\0\0bob\0pb\0\0cleo\0pc\0\0"s;

void Exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

std::vector<std::u16string> Logins() {
    std::vector<std::u16string> logins;
    for (std::int32_t i = 0; i <= AccountCount; ++i) {
        logins.emplace_back(Accounts[static_cast<std::size_t>(i)].Login);
    }
    return logins;
}

struct Start {
    LoadOutcome outcome;
    std::vector<ShownMessage> messages;
    StoredValues loaded;
};

// One start of the program on `file`, the user answering questions with `answers`.
Start StartOn(const std::string& file, std::deque<MessageAnswer> answers = {}) {
    ScriptedToolkit toolkit;
    toolkit.answers = std::move(answers);
    SqliteRegistry registry(file, "");
    StoredValues loaded;
    const LoadOutcome outcome = LoadStoredAccounts(registry, toolkit, loaded);
    return {outcome, toolkit.messages, loaded};
}

void ExpectBox(const ShownMessage& shown, const std::u16string& text, MessageIcon icon,
               MessageButtons buttons = MessageButtons::Ok) {
    EXPECT_EQ(shown.text, text);
    EXPECT_EQ(shown.icon, icon);
    EXPECT_EQ(shown.buttons, buttons);
    EXPECT_EQ(shown.title, u"Orvane_Config");
}

class TroubledStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAccountTable(); }

    // A store as a run of the program leaves it: the move done, three accounts saved.
    void SaveAccounts(const std::string& path) {
        SqliteRegistry registry(path, "");
        RegWriteDword(registry, kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Data",
                       EncryptText(kAccounts, GetPassPhrase()));
    }

    const testing::TempFolder temp;
    const std::string file = temp / "user.db";
};

// Another process that holds one of the store's locks until told to let go, or for a while.
class LockHolder {
  public:
    LockHolder(const std::string& file, const char* take, std::chrono::milliseconds hold) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            sqlite3* db = nullptr;
            const bool taken =
                sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, take, nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = taken ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
            pollfd told{release_[0], POLLIN, 0};
            ::poll(&told, 1, static_cast<int>(hold.count()));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char answer = 'n';
        holding_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool holding() const { return holding_; }

    void Release() {
        if (child_ <= 0) return;
        ::close(release_[1]);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

  private:
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool holding_ = false;
};

// Each kind of lock stops a different step of a first start that moves legacy accounts: a
// shared lock the commit of the move, a reserved one its write, an exclusive one every read.
TEST_F(TroubledStoreTest, ABusyStoreIsWaitedForOnceAndNeverReadAsEmpty) {
    struct Case {
        const char* name;
        const char* take;
    };
    const Case locks[] = {
        {"shared", "BEGIN; SELECT count(*) FROM reg_values;"},
        {"reserved", "BEGIN IMMEDIATE"},
        {"exclusive", "BEGIN EXCLUSIVE"},
    };
    const Bytes legacy = *EncryptText(kAccounts, GetPassPhrase());
    for (const Case& c : locks) {
        for (const bool releasedInTime : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (releasedInTime ? ", let go after 1 s" : ", held"));
            fs::remove(file);
            {
                SqliteRegistry registry(file, "");
                RegWriteBinary(registry, kCurrentUser, kLegacySettingsKey, u"Data", legacy);
            }
            const std::string before = ReadFile(file);
            LockHolder holder(file, c.take, std::chrono::seconds(releasedInTime ? 1 : 60));
            ASSERT_TRUE(holder.holding());

            const auto started = std::chrono::steady_clock::now();
            const Start start = StartOn(file);
            const auto waited = std::chrono::steady_clock::now() - started;
            holder.Release();

            if (releasedInTime) {
                EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
                EXPECT_TRUE(start.messages.empty());
                EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"anna", u"bob", u"cleo"}));
                SqliteRegistry registry(file, "");
                EXPECT_EQ(RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Data", {}), legacy);
                EXPECT_EQ(RegReadDword(registry, kCurrentUser, kSettingsKey, u"VC", 0), 1);
            } else {
                EXPECT_EQ(start.outcome, LoadOutcome::Ended);
                ASSERT_EQ(start.messages.size(), 1u);
                ExpectBox(start.messages[0],
                          u"The saved accounts could not be read. Close other programs that use "
                          u"them, then start Orvane Config again.",
                          MessageIcon::Warning);
                EXPECT_TRUE(Logins().empty());
                EXPECT_EQ(ReadFile(file), before) << "the store was changed";
                EXPECT_FALSE(fs::exists(file + "-journal"));
                // One wait for the whole start, not one per statement or per read.
                EXPECT_GE(waited, std::chrono::milliseconds(4500));
                EXPECT_LT(waited, std::chrono::seconds(10));
            }
        }
    }
}

TEST_F(TroubledStoreTest, ADamagedStoreIsKeptAsideOnlyWhenTheUserAgrees) {
    SaveAccounts(file);
    const std::string healthy = ReadFile(file);
    ASSERT_GT(healthy.size(), 4096U);
    const std::size_t pageSize = std::size_t{static_cast<unsigned char>(healthy[16])} << 8 |
                                 std::size_t{static_cast<unsigned char>(healthy[17])};

    std::int64_t keysRoot = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'reg_keys'", -1,
                           &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        keysRoot = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    ASSERT_GT(keysRoot, 1);

    std::string cut = healthy;
    cut.pop_back();
    std::string zeroedRoot = healthy;
    std::fill_n(zeroedRoot.begin() + static_cast<std::ptrdiff_t>(pageSize) * (keysRoot - 1),
                pageSize, '\0');
    std::string noise = healthy;
    std::mt19937 random(8);
    for (std::size_t i = 100; i < noise.size(); ++i) noise[i] = static_cast<char>(random());

    struct Case {
        const char* name;
        std::string bytes;
        bool throughLink;
        bool earlierKept;  // a file set aside by an earlier start is in the way
    };
    const std::vector<Case> cases = {
        {"last byte cut", cut, false, false},
        {"zeroed root page", zeroedRoot, false, true},
        {"random bytes after the header", noise, false, false},
        {"not a database", "user settings\n", false, false},
        // SQLite itself would take these for empty databases and write into them.
        {"one byte", "x", false, false},
        {"a few bytes", "{}\n", false, true},
        {"a link to a file cut short", cut, true, false},
    };
    for (const Case& c : cases) {
        for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.name) + (answer == MessageAnswer::Yes ? ", Yes" : ", No"));
            ResetAccountTable();
            fs::remove_all(temp / "store");
            fs::create_directories(temp / "store");
            const std::string target = temp / "store/real.db";
            const std::string path = c.throughLink ? (temp / "store/user.db").string() : target;
            WriteFile(target, c.bytes);
            ::chmod(target.c_str(), 0600);
            if (c.throughLink) fs::create_symlink(target, path);
            if (c.earlierKept) WriteFile(target + ".damaged", "earlier");
            const std::string keptAs = target + (c.earlierKept ? ".damaged.2" : ".damaged");

            const Start start = StartOn(path, {answer});

            ASSERT_GE(start.messages.size(), 1u);
            ExpectBox(start.messages[0],
                      u"The file that holds the saved accounts is damaged. Start with an empty "
                      u"list? The damaged file is kept as " +
                          fs::path(keptAs).u16string() + u".",
                      MessageIcon::Question, MessageButtons::YesNo);
            if (c.earlierKept) {
                EXPECT_EQ(ReadFile(target + ".damaged"), "earlier");
            }
            if (c.throughLink) {
                EXPECT_TRUE(fs::is_symlink(path));
            }
            if (answer == MessageAnswer::No) {
                EXPECT_EQ(start.outcome, LoadOutcome::Ended);
                EXPECT_EQ(start.messages.size(), 1u);
                EXPECT_FALSE(fs::exists(keptAs));
                // Nor does a later write go into it.
                SqliteRegistry registry(path, "");
                RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Data", Bytes{1, 2, 3});
                EXPECT_EQ(ReadFile(target), c.bytes) << "the damaged file was changed";
                continue;
            }
            EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
            ASSERT_EQ(start.messages.size(), 2u);
            ExpectBox(start.messages[1], kFirstRunNotice, MessageIcon::Information);
            EXPECT_TRUE(Logins().empty());
            EXPECT_EQ(ReadFile(keptAs), c.bytes);
            // A first run's store, where the damaged one was.
            SqliteRegistry registry(path, "");
            EXPECT_EQ(RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Data", {}), Bytes{0});
            EXPECT_EQ(RegReadDword(registry, kCurrentUser, kSettingsKey, u"VC", 0), 1);
            EXPECT_EQ(Mode(target), 0600U);
        }
    }
}

// The name the damaged file is to be kept under, free when the question was put, is taken before
// the answer (by another copy of the program, say): nothing is replaced, the files SQLite keeps
// beside the damaged one that had already moved go back, and the start ends with the advice
// rather than go on over a store it could not empty. The next start keeps them all together
// under the next free name.
TEST_F(TroubledStoreTest, ADamagedStoreThatCannotBeSetAsideEndsTheStartAndMovesNothing) {
    class TakingTheNameWhileAsked : public ScriptedToolkit {
      public:
        MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon,
                                  MessageButtons buttons, const std::u16string& title) override {
            if (icon == MessageIcon::Question) WriteFile(taken, "another copy's");
            return ScriptedToolkit::ShowMessage(text, icon, buttons, title);
        }
        std::string taken;
    };
    using Files = std::map<std::string, std::string>;
    const auto filesIn = [](const fs::path& folder) {
        Files files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
        }
        return files;
    };
    const Files damaged = {{"user.db", "user settings\n"},
                           {"user.db-journal", "journal"},
                           {"user.db-wal", "log"},
                           {"user.db-shm", "shared memory"}};
    struct Case {
        const char* name;
        const char* taken;  // the kept name with this ending
    };
    // The journal moves first and the file last.
    const Case cases[] = {
        {"the file's own: every companion had moved", "user.db.damaged"},
        {"the log's: the journal had moved", "user.db.damaged-wal"},
        {"the journal's: nothing had moved", "user.db.damaged-journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAccountTable();
        const fs::path folder = temp / "store";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : damaged) WriteFile((folder / name).string(), bytes);
        const std::string store = (folder / "user.db").string();

        TakingTheNameWhileAsked toolkit;
        toolkit.taken = (folder / c.taken).string();
        toolkit.answers = {MessageAnswer::Yes};
        StoredValues loaded;
        SqliteRegistry registry(store, "");
        EXPECT_EQ(LoadStoredAccounts(registry, toolkit, loaded), LoadOutcome::Ended);

        ASSERT_EQ(toolkit.messages.size(), 2u);
        EXPECT_EQ(toolkit.messages[0].text,
                  DamagedStoreQuestion(fs::path(store + ".damaged").u16string()));
        ExpectBox(toolkit.messages[1],
                  u"The saved accounts could not be stored in " + fs::path(store).u16string() +
                      u". Check that you may change that file and its folder, then start Orvane "
                      u"Config again.",
                  MessageIcon::Warning);
        EXPECT_TRUE(Logins().empty());
        Files expected = damaged;
        expected[c.taken] = "another copy's";
        EXPECT_EQ(filesIn(folder), expected);

        const Start next = StartOn(store, {MessageAnswer::Yes});
        EXPECT_EQ(next.outcome, LoadOutcome::Loaded);
        ASSERT_EQ(next.messages.size(), 2u);
        EXPECT_EQ(next.messages[0].text,
                  DamagedStoreQuestion(fs::path(store + ".damaged.2").u16string()));
        EXPECT_EQ(next.messages[1].text, kFirstRunNotice);
        for (const auto& [name, bytes] : damaged) {
            const std::string suffix = name.substr(std::string("user.db").size());
            EXPECT_EQ(ReadFile(store + ".damaged.2" + suffix), bytes) << name;
        }
        EXPECT_EQ(ReadFile((folder / c.taken).string()), "another copy's");
        for (const char* companion : {"-wal", "-shm"}) {
            EXPECT_FALSE(fs::exists(store + companion)) << "a new store has no " << companion;
        }
    }
}

TEST_F(TroubledStoreTest, AnotherProgramsDatabaseIsNeverWritten) {
    const std::string other = temp / "notes.db";
    Exec(other, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');");
    const std::string link = temp / "linked/user.db";
    fs::create_directories(temp / "linked");
    fs::create_symlink(other, link);
    // One in WAL mode, which a connection that asked for another journal mode would convert.
    const std::string wal = temp / "wal.db";
    Exec(wal, "PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    // Many programs number their own layouts; a later number alone does not make a file ours.
    const std::string numbered = temp / "numbered.db";
    Exec(numbered, "CREATE TABLE t (x); INSERT INTO t VALUES (1); PRAGMA user_version = 7;");

    for (const auto& [path, target] :
         {std::pair{other, other}, {link, other}, {wal, wal}, {numbered, numbered}}) {
        SCOPED_TRACE(path);
        const std::string before = ReadFile(target);
        const Start start = StartOn(path);
        EXPECT_EQ(start.outcome, LoadOutcome::Ended);
        ASSERT_EQ(start.messages.size(), 1u);
        ExpectBox(start.messages[0],
                  fs::path(path).u16string() +
                      u" is not Orvane Config's settings file. Move it away or set "
                      u"ORVANE_USER_STORE to another file, then start Orvane Config again.",
                  MessageIcon::Warning);
        SqliteRegistry registry(path, "");
        RegWriteDword(registry, kCurrentUser, kSettingsKey, u"VC", 1);
        EXPECT_NE(registry.DeleteKey(kCurrentUser, u"Software"), kRegOk);
        EXPECT_EQ(ReadFile(target), before) << "the other program's file was changed";
    }
}

// An empty file is an empty store: one made for it by hand, or by a first write cut short.
TEST_F(TroubledStoreTest, AnEmptyFileIsAFirstRunAndAWiderFileIsNarrowedOnWriting) {
    WriteFile(file, "");
    ::chmod(file.c_str(), 0644);
    Start start = StartOn(file);
    EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
    ASSERT_EQ(start.messages.size(), 1u);
    ExpectBox(start.messages[0], kFirstRunNotice, MessageIcon::Information);
    EXPECT_EQ(Mode(file), 0600U);
    {
        SqliteRegistry registry(file, "");
        EXPECT_EQ(RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Data", {}), Bytes{0});
    }

    // A start that only reads leaves the mode; the save then narrows it.
    fs::remove(file);
    SaveAccounts(file);
    ::chmod(file.c_str(), 0644);
    start = StartOn(file);
    EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
    EXPECT_TRUE(start.messages.empty());
    EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"anna", u"bob", u"cleo"}));
    EXPECT_EQ(Mode(file), 0644U);
    ScriptedToolkit toolkit;
    SqliteRegistry registry(file, "");
    EXPECT_EQ(SaveStoredAccounts(registry, toolkit, start.loaded), SaveOutcome::Saved);
    EXPECT_EQ(Mode(file), 0600U);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Between the load and the save, something that is no regular file takes the store's place: a
// device (made here, with /dev/null's and /dev/zero's numbers) or a FIFO, itself or through a
// link. The save never opens it for writing, changes neither it nor its mode, leaves no journal
// beside it, and says that it could not save; the store moved away is left as it was.
TEST_F(TroubledStoreTest, ASaveWritesOnlyIntoTheRegularFileItOpened) {
    struct Case {
        const char* name;
        mode_t kind;
        dev_t device;
        bool throughLink;
    };
    const Case cases[] = {
        {"a link to a null device", S_IFCHR, makedev(1, 3), true},
        {"a zero device itself", S_IFCHR, makedev(1, 5), false},
        {"a FIFO itself", S_IFIFO, 0, false},
        {"a link to a FIFO", S_IFIFO, 0, true},
    };
    const std::string kept = temp / "kept.db";
    const std::string node = temp / "node";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        fs::remove(node);
        SaveAccounts(file);
        ResetAccountTable();
        ScriptedToolkit toolkit;
        SqliteRegistry registry(file, "");
        StoredValues loaded;
        ASSERT_EQ(LoadStoredAccounts(registry, toolkit, loaded), LoadOutcome::Loaded);
        AppendAccount(u"dave", u"pd");

        fs::rename(file, kept);
        if (::mknod(node.c_str(), c.kind | 0666, c.device) != 0) {
            GTEST_SKIP() << "mknod: " << std::strerror(errno);
        }
        ::chmod(node.c_str(), 0666);
        if (c.throughLink) {
            fs::create_symlink(node, file);
        } else {
            fs::rename(node, file);
        }
        const std::string placed = c.throughLink ? node : file;
        const std::vector<std::string> before = Entries(temp.path());
        const std::string keptBytes = ReadFile(kept);

        EXPECT_EQ(SaveStoredAccounts(registry, toolkit, loaded), SaveOutcome::Failed);
        ASSERT_FALSE(toolkit.messages.empty());
        EXPECT_EQ(toolkit.messages.back().text, kSaveFailedWarning);
        struct stat after {};
        ASSERT_EQ(::stat(placed.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(after.st_mode & 07777, 0666U) << "its mode is left as it is";
        EXPECT_EQ(Entries(temp.path()), before) << "no journal beside it";
        EXPECT_TRUE(ReadFile(kept) == keptBytes);
        fs::remove(file);
        fs::rename(kept, file);
    }
}

std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// A log from another copy of the file (a backup put back, another program's copy) would replace
// the accounts if SQLite applied it; it is kept aside, never deleted, and the user is told where.
TEST_F(TroubledStoreTest, AStrayLogIsSetAsideBeforeTheStoreIsRead) {
    SaveAccounts(file);
    const std::string copy = temp / "copy.db";
    fs::copy_file(file, copy);
    ASSERT_EQ(testing::WriteInWalModeAndDie(
                  copy, "UPDATE reg_values SET data = X'00' WHERE name = 'Data'"),
              "");
    const std::string log = ReadFile(copy + "-wal");
    const std::string before = ReadFile(file);

    for (const char* keptAs : {"-wal.stray", "-wal.stray.2"}) {
        SCOPED_TRACE(keptAs);
        ResetAccountTable();
        fs::copy_file(copy + "-wal", file + "-wal");
        fs::copy_file(copy + "-shm", file + "-shm");

        const Start start = StartOn(file);

        EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
        ASSERT_EQ(start.messages.size(), 1u);
        ExpectBox(start.messages[0],
                  u"A journal file that did not belong to the saved accounts was found beside "
                  u"them. It was set aside, unused, as " +
                      fs::path(file + keptAs).u16string() +
                      u"; the saved accounts are read as they are.",
                  MessageIcon::Warning);
        EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"anna", u"bob", u"cleo"}));
        EXPECT_TRUE(ReadFile(file) == before) << "the file was changed";
        EXPECT_FALSE(fs::exists(file + "-wal"));
        EXPECT_FALSE(fs::exists(file + "-shm"));
        EXPECT_TRUE(ReadFile(file + keptAs) == log);
        EXPECT_TRUE(fs::exists(file + "-shm" + std::string(keptAs).substr(4)));
    }
    EXPECT_TRUE(ReadFile(file + "-wal.stray") == log) << "an earlier one was replaced";

    // A log beside a file in WAL mode is its own and is read; so is an empty one, which holds
    // nothing.
    ResetAccountTable();
    WriteFile(file + "-wal", "");
    const Start start = StartOn(file);
    EXPECT_TRUE(start.messages.empty());
    EXPECT_FALSE(fs::exists(file + "-wal.stray.3"));
}

// Another program may switch the store to WAL mode and leave its log behind: the start reads the
// list as that program left it, and the save switches the file back and writes.
TEST_F(TroubledStoreTest, AStoreInWalModeIsReadWithItsLogAndSavedInRollbackMode) {
    SaveAccounts(file);
    const Bytes other = *EncryptText(u"OVdora\0pd\0\0"s, GetPassPhrase());
    ASSERT_EQ(testing::WriteInWalModeAndDie(
                  file, "UPDATE reg_values SET data = X'" + Hex(other) + "' WHERE name = 'Data'"),
              "");

    Start start = StartOn(file);
    EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
    EXPECT_TRUE(start.messages.empty());
    EXPECT_EQ(Logins(), std::vector<std::u16string>{u"dora"});

    AppendAccount(u"emil", u"pe");
    ScriptedToolkit toolkit;
    {
        SqliteRegistry registry(file, "");
        EXPECT_EQ(SaveStoredAccounts(registry, toolkit, start.loaded), SaveOutcome::Saved);
    }
    EXPECT_TRUE(toolkit.messages.empty());
    const std::string saved = ReadFile(file);
    ASSERT_GT(saved.size(), 20U);
    EXPECT_EQ(saved[18], 1) << "not back in rollback-journal mode";
    EXPECT_EQ(saved[19], 1);
    EXPECT_FALSE(fs::exists(file + "-wal"));
    ResetAccountTable();
    EXPECT_EQ(StartOn(file).outcome, LoadOutcome::Loaded);
    EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"dora", u"emil"}));
}

// The row of value `name` as SQL shows it: its type and data, with their storage classes.
std::string ValueRow(const std::string& file, const std::string& name) {
    sqlite3* db = nullptr;
    std::string row;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT quote(type) || ' ' || quote(data) FROM reg_values "
                           "WHERE name = ?1",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            row = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return row;
}

// Another program may rebuild the values table without its checks, so that any SQL type can
// stand in its type and data columns. Data that is no bytes (a number) is a value of another
// type: it reads as the default and stays until the next save writes over it. A type that is no
// type code makes the row no value at all: the file is damaged.
TEST_F(TroubledStoreTest, AValueOfTheWrongKindIsAnotherTypeOrDamageNeverALockOut) {
    const Bytes accounts = *EncryptText(kAccounts, GetPassPhrase());
    enum class Outcome { AnotherType, Accounts, Damaged };
    struct Case {
        const char* value;
        const char* column;
        std::string sql;  // what the column is set to
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"Data", "data", "1.5", Outcome::AnotherType},
        {"Data", "data", "7", Outcome::AnotherType},
        {"Data", "data", "NULL", Outcome::AnotherType},
        // Text is read as its bytes, all of them, whatever characters they make.
        {"Data", "data", "CAST(X'" + Hex(accounts) + "' AS TEXT)", Outcome::Accounts},
        {"Data", "type", "3.0", Outcome::Damaged},
        {"Data", "type", "'3'", Outcome::Damaged},
        {"Data", "type", "X'03'", Outcome::Damaged},
        {"Data", "type", "NULL", Outcome::Damaged},
        {"Data", "type", "-1", Outcome::Damaged},
        {"Data", "type", "4294967299", Outcome::Damaged},
        // VC of another type reads as 0: the move runs again and keeps the saved accounts.
        {"VC", "data", "1", Outcome::Accounts},
        {"VC", "data", "1.0", Outcome::Accounts},
        {"VC", "data", "CAST(X'01000000' AS TEXT)", Outcome::Accounts},
        {"VC", "data", "NULL", Outcome::Accounts},
        {"VC", "type", "4.0", Outcome::Damaged},
        {"VC", "type", "'4'", Outcome::Damaged},
        {"VC", "type", "X'04'", Outcome::Damaged},
        {"VC", "type", "NULL", Outcome::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + "." + c.column + " = " + c.sql);
        ResetAccountTable();
        for (const char* suffix : {"", ".damaged"}) fs::remove(file + suffix);
        SaveAccounts(file);
        Exec(file,
             "BEGIN;"
             "CREATE TABLE plain (key TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, type, data,"
             "                    PRIMARY KEY (key, name));"
             "INSERT INTO plain SELECT key, name, type, data FROM reg_values;"
             "DROP TABLE reg_values;"
             "ALTER TABLE plain RENAME TO reg_values;"
             "COMMIT;");
        Exec(file, ("UPDATE reg_values SET " + std::string(c.column) + " = " + c.sql +
                    " WHERE name = '" + c.value + "'")
                       .c_str());
        const std::string before = ReadFile(file);
        const std::string beforeRow = ValueRow(file, c.value);

        Start start = StartOn(file, c.outcome == Outcome::Damaged ? std::deque{MessageAnswer::No}
                                                                  : std::deque<MessageAnswer>{});

        switch (c.outcome) {
            case Outcome::AnotherType: {
                EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
                ASSERT_EQ(start.messages.size(), 1u);
                ExpectBox(start.messages[0], kFirstRunNotice, MessageIcon::Information);
                // Kept as it is (a copy of what it reads as may be set aside beside it).
                EXPECT_EQ(ValueRow(file, c.value), beforeRow) << "changed before any save";
                ScriptedToolkit toolkit;
                SqliteRegistry registry(file, "");
                EXPECT_EQ(SaveStoredAccounts(registry, toolkit, start.loaded), SaveOutcome::Saved);
                EXPECT_EQ(RegReadBinary(registry, kCurrentUser, kSettingsKey, u"Data", {}),
                          Bytes(2, 0));
                break;
            }
            case Outcome::Accounts:
                EXPECT_EQ(start.outcome, LoadOutcome::Loaded);
                EXPECT_TRUE(start.messages.empty());
                EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"anna", u"bob", u"cleo"}));
                break;
            case Outcome::Damaged:
                EXPECT_EQ(start.outcome, LoadOutcome::Ended);
                ASSERT_EQ(start.messages.size(), 1u);
                ExpectBox(start.messages[0],
                          DamagedStoreQuestion(fs::path(file + ".damaged").u16string()),
                          MessageIcon::Question, MessageButtons::YesNo);
                EXPECT_TRUE(ReadFile(file) == before) << "the file was changed";
                break;
        }
    }
}

// A store the user may not open, or one in a folder the user may not search, is no busy one:
// the advice names the file and what to check.
TEST_F(TroubledStoreTest, AStoreTheUserMayNotOpenIsNamedInTheAdvice) {
    ::chmod(temp.path().c_str(), 0755);
    struct Case {
        const char* name;
        const char* folder;
        mode_t folderMode;
        mode_t fileMode;
    };
    const Case cases[] = {
        {"a file of mode 0000", "closed-file", 0755, 0000},
        {"a folder without search right", "closed-folder", 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = temp / c.folder;
        const std::string path = folder + "/user.db";
        fs::create_directories(folder);
        SaveAccounts(path);
        ::chmod(path.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderMode);
        const std::u16string expected =
            u"The saved accounts could not be read: you may not open " +
            fs::path(path).u16string() +
            u". Check the owner and permissions of that file and that you may open every folder "
            u"on its path, then start Orvane Config again.";

        const std::string report = testing::AsAnotherUser([&] {
            const Start start = StartOn(path);
            std::string failures;
            if (start.outcome != LoadOutcome::Ended) failures += "the start went on; ";
            if (start.messages.size() != 1) return failures + "not one message";
            if (start.messages[0].text != expected) failures += "another message; ";
            if (start.messages[0].icon != MessageIcon::Warning) failures += "not a warning; ";
            return failures;
        });
        EXPECT_EQ(report, "");

        ::chmod(folder.c_str(), 0755);
        ::chmod(path.c_str(), 0600);
        ResetAccountTable();
        EXPECT_EQ(StartOn(path).outcome, LoadOutcome::Loaded) << "the file was changed";
        EXPECT_EQ(Logins(), (std::vector<std::u16string>{u"anna", u"bob", u"cleo"}));
    }
}

}  // namespace
}  // namespace orvane
