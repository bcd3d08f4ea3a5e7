// Starts against a user store file that is busy, damaged, another program's, empty or too open:
// the real SQLite store in a temporary folder, other processes holding its locks for real.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "platform/linux/SqliteRegistry.h"
#include "store/AccountTable.h"
#include "store/StoredSettings.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TempFolder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ScriptedToolkit;
using testing::ShownMessage;

const std::u16string kAccounts = u"OVanna\0pa\0\0bob\0pb\0\0cleo\0pc\0\0"s;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

unsigned Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void Exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

std::vector<std::u16string> Logins() {
    std::vector<std::u16string> logins;
    for (std::int32_t i = 0; i <= AccountCount; ++i) {
        logins.push_back(Accounts[static_cast<std::size_t>(i)].Login);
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
                ExpectBox(start.messages[0], kUnreadableWarning, MessageIcon::Warning);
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
    EXPECT_THROW(SaveStoredAccounts(registry, toolkit, toolkit, start.loaded),
                 testing::ProcessEnded);
    EXPECT_EQ(Mode(file), 0600U);
}

}  // namespace
}  // namespace orvane
