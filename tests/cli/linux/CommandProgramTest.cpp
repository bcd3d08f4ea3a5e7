// The real orvane-config run with commands, against the real store in a folder of the test's own.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/Registry.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"
#include "tests/cli/linux/ProgramRun.h"
#include "tests/support/AccountRows.h"
#include "tests/support/BindMount.h"
#include "tests/support/FileContent.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using testing::AccountRow;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunOnTerminal;
using testing::RunProgram;
using testing::WriteFile;
using Rows = std::vector<AccountRow>;

class CommandTest : public ::testing::Test {
  protected:
    // The path is read from the environment on every call, so a test that resets the variable with
    // setenv changes what later calls return.
    std::filesystem::path StoreFile() const { return std::getenv("ORVANE_USER_STORE"); }

    // The accounts as the launcher reads them from the store; nullopt when Data holds none.
    std::optional<Rows> StoredRows() {
        // A fresh handle is taken on each call, because the program runs as a separate process and
        // writes the file between calls.
        const std::unique_ptr<RegistryApi> registry = store_.Reopen();
        // Without a Data value the result is empty, and the function returns nullopt rather than
        // an empty list. A store with no accounts saved at all therefore compares unequal to an
        // empty Rows.
        const ByteArray data = RegReadBinary(*registry, kCurrentUser, kSettingsKey, u"Data", {});
        if (!data) return std::nullopt;
        return testing::AccountsIn(*data);
    }

    // Saves `rows` as the window would, through a command.
    void Seed(const Rows& rows) {
        for (const AccountRow& row : rows) {
            // Each UTF-16 unit is narrowed to one byte. This keeps the text only for ASCII logins
            // and passwords, which every seeded row is.
            std::string login(row.login.begin(), row.login.end());
            std::string password(row.password.begin(), row.password.end());
            // The password goes in on standard input with a line end. A failed ASSERT here leaves
            // only Seed, not the calling test.
            ASSERT_EQ(RunProgram({"add", login}, password + "\n").status, 0);
        }
    }

    // Each test gets its own store, built with the settings keys before any command runs.
    testing::TestStore store_{testing::SettingsKeys()};
};

TEST_F(CommandTest, HelpAndVersionNeedNoDisplayAndLeaveTheStoreAlone) {
    // These variables are withheld from the run, so a program that needed a display would fail
    // here.
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const ProgramRun help = RunProgram({"--help"}, {}, noDisplay);
    EXPECT_EQ(help.status, 0) << help.err;
    for (const char* word : {"list", "add LOGIN", "remove LOGIN", "import FILE.csv",
                             "export DIR [--replace]", "--version", "in the clear"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(help.err, "");
    // Where the accounts are, and how to keep them elsewhere.
    EXPECT_NE(help.out.find("The accounts are kept in " + StoreFile().string() + ".\n"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("ORVANE_USER_STORE"), std::string::npos);
    // The bare word help must print exactly what --help prints.
    EXPECT_EQ(RunProgram({"help"}, {}, noDisplay).out, help.out);

    // Three spellings all ask for the import command's own help: help before the name, --help
    // after it, and --help after a file argument.
    for (const std::vector<std::string>& own : std::vector<std::vector<std::string>>{
             {"help", "import"}, {"import", "--help"}, {"import", "x.csv", "--help"}}) {
        const ProgramRun run = RunProgram(own, {}, noDisplay);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("Usage: orvane-config import FILE.csv\n")) << run.out;
        EXPECT_NE(run.out.find("delete it"), std::string::npos);
    }

    const ProgramRun version = RunProgram({"--version"}, {}, noDisplay);
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("orvane-config ")) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
    // Neither help nor version may create the store file.
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
}

// Every one of these argument lists is a usage fault: an unknown name, a missing or extra
// argument, an option a command does not take, or --version mixed with a command.
TEST_F(CommandTest, UsageFaultsEndWithTwoAndAHint) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"frobnicate"},
                                               {"add"},
                                               {"remove"},
                                               {"import"},
                                               {"export"},
                                               {"list", "extra"},
                                               {"add", "a", "b"},
                                               {"list", "--replace"},
                                               {"--bogus"},
                                               {"--version", "list"},
                                               {"help", "nothing"},
                                               {"help", "list", "extra"}}) {
        // The display is withheld here too, so a usage fault must be reported before anything
        // needs one.
        const ProgramRun run = RunProgram(arguments, {}, {"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(run.status, 2) << arguments[0];
        // Only a name that is no command is called unknown.
        EXPECT_EQ(run.err.find("unknown command") != std::string::npos,
                  arguments[0] == "frobnicate" || arguments.back() == "nothing")
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.ends_with("Try 'orvane-config --help' for more information.\n"))
            << run.err;
        // One line that says what is wrong, one that points to the help.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
}

TEST_F(CommandTest, AddListRemoveThroughPipes) {
    // The login's outer spaces are trimmed when saved (stored as alice), while the space inside
    // the password is kept.
    const ProgramRun added = RunProgram({"add", "  alice "}, "s3cret pass\n");
    EXPECT_EQ(added.status, 0) << added.err;
    // A CRLF line end is stripped, and the UTF-8 text is stored as the UTF-16 units in the
    // expected rows.
    EXPECT_EQ(RunProgram({"add", "\xC3\xA9lise"}, "p\xE2\x82\xAC\r\n").status, 0);
    // Input that ends without a line end is still taken whole as the password.
    EXPECT_EQ(RunProgram({"add", "bob"}, "no line end").status, 0);
    EXPECT_EQ(
        StoredRows(),
        (Rows{{u"alice", u"s3cret pass"}, {u"\u00E9lise", u"p\u20AC"}, {u"bob", u"no line end"}}));

    const ProgramRun list = RunProgram({"list"});
    EXPECT_EQ(list.status, 0);
    // list prints only the logins, one per line, in saved order and in UTF-8.
    EXPECT_EQ(list.out, "alice\n\xC3\xA9lise\nbob\n");
    // The password appears neither in the output of the add that saved it nor in the listing.
    for (const ProgramRun& run : {added, list}) {
        EXPECT_EQ(run.out.find("s3cret"), std::string::npos);
        EXPECT_EQ(run.err.find("s3cret"), std::string::npos);
    }

    // The account is removed by an uppercase spelling of its login, so matching ignores case even
    // for a letter outside ASCII.
    const ProgramRun removed = RunProgram({"remove", "\xC3\x89LISE"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(StoredRows(), (Rows{{u"alice", u"s3cret pass"}, {u"bob", u"no line end"}}));

    // Comparing the file's bytes before and after shows that a refused remove writes nothing at
    // all.
    const std::string before = ReadFile(StoreFile());
    const ProgramRun missing = RunProgram({"remove", "carol"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "No account carol is saved. Nothing was removed.\n");
    EXPECT_EQ(ReadFile(StoreFile()), before);
}

TEST_F(CommandTest, AddRefusesWhatTheDialogRefusesAndWritesNothing) {
    Seed({{u"alice", u"a"}});
    const std::string before = ReadFile(StoreFile());
    struct Case {
        std::string login, input, message;
    };
    // Each case is refused before anything is saved. A login or password of spaces only counts as
    // missing, and empty input means standard input ended. The duplicate check ignores case, so
    // ALICE clashes with alice. The NUL case passes an explicit length of 4 so the string keeps
    // the byte that a bare literal would end at.
    for (const Case& c : std::vector<Case>{
             {"   ", "pw\n", "Login missing. Without loginname, no auto-login.....\n"},
             {"bob", "   \n", "Password field is empty...\n"},
             {"bob", "", "No password was read: standard input ended.\n"},
             {"bob", "p\xE4ssword\n", "No password was read: the line is not UTF-8 text.\n"},
             {"ALICE", "pw\n", "Account ALICE already saved for autologin.\n"},
             {"bob", std::string("p\0w\n", 4),
              "A login or password cannot hold the character U+0000.\n"}}) {
        const ProgramRun run = RunProgram({"add", c.login}, c.input);
        EXPECT_EQ(run.status, 1) << c.login;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
        // The store file must stay byte for byte as it was after seeding.
        EXPECT_EQ(ReadFile(StoreFile()), before) << c.message;
    }
}

TEST_F(CommandTest, AddOnATerminalReadsTwiceWithoutEcho) {
    // While the password is being typed, nothing of it is in the program's arguments or
    // environment.
    std::vector<std::string> seen;
    // Called with the program's process id, this records its command line and environment as the
    // kernel shows them under /proc.
    const auto look = [&seen](int pid) {
        for (const char* part : {"cmdline", "environ"}) {
            seen.push_back(ReadFile("/proc/" + std::to_string(pid) + "/" + part));
        }
    };
    // Each pair is a prompt to wait for and the answer typed after it. The same password is typed
    // at both prompts.
    const ProgramRun run = RunOnTerminal(
        {"add", "alice"}, {{"Password: ", "Hidden-1"}, {"Retype Password: ", "Hidden-1"}}, look);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("Hidden-1"), std::string::npos) << run.out;
    EXPECT_EQ(StoredRows(), (Rows{{u"alice", u"Hidden-1"}}));
    // Four entries means look ran twice, and each run read two files.
    ASSERT_EQ(seen.size(), 4u);
    for (const std::string& text : seen) EXPECT_EQ(text.find("Hidden-1"), std::string::npos);

    const std::string before = ReadFile(StoreFile());
    // Two different answers make add fail with status 1 and leave the store unchanged.
    const ProgramRun differ =
        RunOnTerminal({"add", "bob"}, {{"Password: ", "one"}, {"Retype Password: ", "two"}});
    EXPECT_EQ(differ.status, 1);
    EXPECT_NE(differ.out.find("The passwords did not match."), std::string::npos) << differ.out;
    // The mismatch message must not echo either typed password.
    EXPECT_EQ(differ.out.find("one"), std::string::npos);
    EXPECT_EQ(ReadFile(StoreFile()), before);
}

// One CSV file given to import, with the status it should end with, the stored rows afterwards and
// the messages expected on standard error.
struct ImportCase {
    const char* name;
    std::string file;
    int status;
    Rows stored;                        // afterwards, the seeded alice first
    std::vector<std::string> messages;  // each found in standard error
};

void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

// The rows are read through the fixture's helpers, and the case comes from the parameter.
class ImportTest : public CommandTest, public ::testing::WithParamInterface<ImportCase> {};

// alice is saved first, so every case also checks the file against an account already in the
// store.
TEST_P(ImportTest, AllOrNothing) {
    const ImportCase& c = GetParam();
    Seed({{u"alice", u"a"}});
    const std::string before = ReadFile(StoreFile());
    testing::TempFolder folder;
    WriteFile(folder / "accounts.csv", c.file);

    const ProgramRun run = RunProgram({"import", (folder / "accounts.csv").string()});
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& message : c.messages) {
        EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
    }
    EXPECT_EQ(StoredRows(), c.stored);
    // The byte comparison applies only to a refused import, since a successful one must change the
    // file.
    if (c.status != 0) {
        EXPECT_EQ(ReadFile(StoreFile()), before);
    }
}

// These are the stored rows after any refused import: just the seeded account.
const Rows kAliceOnly = {{u"alice", u"a"}};

INSTANTIATE_TEST_SUITE_P(
    Files, ImportTest,
    ::testing::Values(
        ImportCase{"QuotesCommasLineBreaksBom",
                   "\xEF\xBB\xBFlogin,password\r\n\"b,ob\",\"x\"\"y\"\r\n\" carl \",\"p\nq\"\r\n",
                   0,
                   {{u"alice", u"a"}, {u"b,ob", u"x\"y"}, {u"carl", u"p\nq"}},
                   {}},
        ImportCase{"MissingHeader", "bob,b\n", 1, kAliceOnly, {"accounts.csv, line 1:"}},
        ImportCase{"ShortRow",
                   "login,password\nbob,b\ncarl\n",
                   1,
                   kAliceOnly,
                   {"accounts.csv, line 3:", "Nothing was imported."}},
        ImportCase{"EmptyLogin",
                   "login,password\nbob,b\n  ,c\n",
                   1,
                   kAliceOnly,
                   {"line 3: Login missing. Without loginname, no auto-login....."}},
        ImportCase{"EmptyPassword",
                   "login,password\nbob,  \n",
                   1,
                   kAliceOnly,
                   {"line 2: Password field is empty..."}},
        ImportCase{"DuplicateInFile",
                   "login,password\nbob,b\n\"multi\nline\",m\nBOB,c\n",
                   1,
                   kAliceOnly,
                   {"line 5: Account BOB is in the file already, on line 2."}},
        ImportCase{"DuplicateInStore",
                   "login,password\nbob,b\nAlice,c\n",
                   1,
                   kAliceOnly,
                   {"line 3: Account Alice already saved for autologin."}},
        ImportCase{"NulInPassword",
                   std::string("login,password\nbob,b\0c\n", 23),
                   1,
                   kAliceOnly,
                   {"line 2: A login or password cannot hold the character U+0000."}},
        ImportCase{"EveryFaultNamed",
                   "login,password\n,x\nbob,\n",
                   1,
                   kAliceOnly,
                   {"line 2: Login missing", "line 3: Password field is empty"}},
        // A fault against the store is named beside the file's own, in the order of the lines.
        ImportCase{"FaultsOfFileAndStoreTogether",
                   "login,password\nALICE,c\n  ,x\nbob,b\n",
                   1,
                   kAliceOnly,
                   {"line 2: Account ALICE already saved for autologin.", "line 3: Login missing"}},
        ImportCase{"EveryRowOfTheWrongForm",
                   "login,password\nbob\ncarl,c\n\"d\"x,y\ndan,\xFF\n",
                   1,
                   kAliceOnly,
                   {"line 2: a row must have two fields", "line 4: a quoted field goes on",
                    "line 5: the row is not UTF-8 text."}}),
    [](const auto& row) { return std::string(row.param.name); });

// A record another program left, with an empty password, is listed as read; a command whose save
// would lose it, or the account after it, writes nothing, names it and ends with 1.
TEST_F(CommandTest, ACommandNeverWritesWhatTheNextLoadWouldReadOtherwise) {
    // The record is written straight through the test's registry handle, so no command's checks
    // stand between the test and the stored bytes.
    RegWriteDword(store_.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
    // The explicit length keeps the embedded NUL characters, which a constructor taking only the
    // pointer would stop at. As list and the final check show, this holds account a with password
    // x and account b with an empty password.
    RegWriteBinary(store_.registry(), kCurrentUser, kSettingsKey, u"Data",
                   EncryptText(std::u16string(u"OVa\0x\0\0b\0", 9), GetPassPhrase()));
    const std::string before = ReadFile(StoreFile());
    // Reading still lists both accounts, the one with no password included.
    EXPECT_EQ(RunProgram({"list"}).out, "a\nb\n");

    testing::TempFolder folder;
    WriteFile(folder / "accounts.csv", "login,password\nr1,p1\nr2,p2\nr3,p3\n");
    const ProgramRun imported = RunProgram({"import", (folder / "accounts.csv").string()});
    const std::string told =
        "The account b has no password, and an account without one cannot be saved. Nothing was "
        "saved. Give it a password or delete it, then save again.\n";
    // Import adds its own closing line after the shared message, while add prints the message
    // alone.
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, told + "Nothing was imported.\n");
    const ProgramRun added = RunProgram({"add", "r1"}, "p1\n");
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err, told);
    // EXPECT_TRUE over == keeps a failure from printing the whole binary file.
    EXPECT_TRUE(ReadFile(StoreFile()) == before) << "the store was written";

    // Removing b succeeds, because the save no longer holds an account without a password.
    const ProgramRun removed = RunProgram({"remove", "b"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(StoredRows(), (Rows{{u"a", u"x"}}));
}

TEST_F(CommandTest, ImportOfAFileThatCannotBeReadWritesNothing) {
    Seed({{u"alice", u"a"}});
    // A path that does not exist is reported under the name it was given, and the store is left
    // with its one account.
    const ProgramRun run = RunProgram({"import", "/nonexistent/accounts.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "/nonexistent/accounts.csv could not be read. Nothing was imported.\n");
    EXPECT_EQ(StoredRows(), kAliceOnly);
}

// Standard input is a pipe here, as under `cat accounts.csv | orvane-config import /dev/stdin`.
TEST_F(CommandTest, ImportReadsAPipeToItsEnd) {
    Seed({{u"alice", u"a"}});
    // The CSV text reaches the program as its standard input, and /dev/stdin names that pipe.
    const ProgramRun run = RunProgram({"import", "/dev/stdin"}, "login,password\nbob,b\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(StoredRows(), (Rows{{u"alice", u"a"}, {u"bob", u"b"}}));
}

// A store another program holds, one that is damaged, one that is not ours: the command says
// so, asks nothing, and writes nothing.
TEST_F(CommandTest, TroubledStoresAreLeftAsTheyAre) {
    Seed({{u"alice", u"a"}});
    {
        // A second connection holds an exclusive transaction, so the program cannot take the store
        // while it lasts.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(StoreFile().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const ProgramRun busy = RunProgram({"add", "bob"}, "b\n");
        EXPECT_EQ(busy.status, 1);
        EXPECT_NE(busy.err.find("Close other programs"), std::string::npos) << busy.err;
        // The lock is released and closed before the rows are read back, otherwise the test's own
        // read would be blocked too.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(StoredRows(), kAliceOnly);
    }

    // Text that is not a database at all is written over the store file.
    const std::string damaged = "This is not a database, only text of some length.";
    WriteFile(StoreFile(), damaged);
    const ProgramRun onDamaged = RunProgram({"add", "bob"}, "b\n");
    EXPECT_EQ(onDamaged.status, 1);
    EXPECT_NE(onDamaged.err.find("is damaged. Nothing was changed."), std::string::npos)
        << onDamaged.err;
    // The window's question says where the file "is kept": a command moves nothing.
    EXPECT_EQ(onDamaged.err.find("Start with an empty list?"), std::string::npos) << onDamaged.err;
    // No renamed copy of the damaged file is made, and its bytes stay untouched.
    EXPECT_FALSE(std::filesystem::exists(StoreFile().string() + ".damaged"));
    EXPECT_EQ(ReadFile(StoreFile()), damaged);
    // Even list, which only reads, ends with 1 on a damaged store.
    EXPECT_EQ(RunProgram({"list"}).status, 1);
    EXPECT_EQ(ReadFile(StoreFile()), damaged);

    // A valid SQLite file with an unrelated table stands in the store's place, so the program must
    // tell a foreign file apart from its own.
    std::filesystem::remove(StoreFile());
    {
        sqlite3* foreign = nullptr;
        ASSERT_EQ(sqlite3_open(StoreFile().c_str(), &foreign), SQLITE_OK);
        sqlite3_exec(foreign, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(foreign);
    }
    const std::string foreignBytes = ReadFile(StoreFile());
    const ProgramRun onForeign = RunProgram({"import", "/dev/null"});
    EXPECT_EQ(onForeign.status, 1);
    const ProgramRun addOnForeign = RunProgram({"add", "bob"}, "b\n");
    EXPECT_EQ(addOnForeign.status, 1);
    EXPECT_NE(addOnForeign.err.find("is not Orvane Config's settings file"), std::string::npos)
        << addOnForeign.err;
    // Neither command writes to the foreign file.
    EXPECT_EQ(ReadFile(StoreFile()), foreignBytes);
}

TEST_F(CommandTest, ExportBuildsTheFolderAndReplacesOnlyWhenTold) {
    Seed({{u"alice", u"a"}, {u"bob", u"b"}});
    testing::TempFolder target, appData;
    // The target folder holds the two programs that export copies into the new folder.
    WriteFile(target / "Orvane.exe", "launcher");
    WriteFile(target / "Skype.exe", "skype");
    std::filesystem::create_directories(appData / "Skype" / "alice");
    WriteFile(appData / "Skype" / "alice" / "main.db", "profile");
    ::setenv("APPDATA", appData.path().c_str(), 1);

    const ProgramRun made = RunProgram({"export", target.path().string()});
    EXPECT_EQ(made.status, 0) << made.err;
    const std::filesystem::path folder = target / "Orvane-USB";
    EXPECT_EQ(ReadFile(folder / "Orvane.exe"), "launcher");
    EXPECT_EQ(ReadFile(folder / "Skype.exe"), "skype");
    // The profile folder of the saved login alice lands directly inside the export folder.
    EXPECT_EQ(ReadFile(folder / "alice" / "main.db"), "profile");
    // The same bytes the window's export writes: the stored list, encrypted as in the store.
    const std::string usb = ReadFile(folder / "orvane.usb");
    // FillTable sets the accounts that BuildAccountText then reads, so the two calls must come in
    // this order.
    testing::FillTable({{u"alice", u"a"}, {u"bob", u"b"}});
    const ByteArray expected = EncryptText(BuildAccountText(), GetPassPhrase());
    // ASSERT stops the test before the empty result would be dereferenced.
    ASSERT_TRUE(expected);
    EXPECT_EQ(usb, std::string(expected->begin(), expected->end()));

    // A stray file marks the folder, to show whether a second export replaced it or left it alone.
    WriteFile(folder / "left-over", "x");
    const ProgramRun again = RunProgram({"export", target.path().string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Orvane-USB is there already. Give --replace"), std::string::npos)
        << again.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "left-over"));

    // With --replace, the old folder is cleared entirely, since the stray file is gone, and the
    // same encrypted list is written again.
    const ProgramRun replaced = RunProgram({"export", target.path().string(), "--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "left-over"));
    EXPECT_EQ(ReadFile(folder / "orvane.usb"), usb);

    // Without the launcher the folder is still made; the warning turns the status to 1.
    std::filesystem::remove(target / "Orvane.exe");
    // Even without the launcher, the folder and the list are written; only the status reports the
    // warning.
    const ProgramRun warned = RunProgram({"export", target.path().string(), "--replace"});
    EXPECT_EQ(warned.status, 1);
    EXPECT_NE(warned.err.find("Orvane.exe not found."), std::string::npos) << warned.err;
    EXPECT_EQ(ReadFile(folder / "orvane.usb"), usb);
    ::unsetenv("APPDATA");
}

// The commands that only read need no write lock: they work on a store that may not be written,
// and the ones that write say that they may not change it.
TEST_F(CommandTest, AStoreThatMayNotBeWrittenIsReadAndNamedWhenAChangeIsAsked) {
    Seed({{u"alice", u"a"}, {u"bob", u"b"}});
    testing::TempFolder target, appData, csv;
    WriteFile(target / "Orvane.exe", "launcher");
    WriteFile(target / "Skype.exe", "skype");
    WriteFile(csv / "accounts.csv", "login,password\ncarl,c\n");
    std::filesystem::create_directories(appData / "Skype");
    ::setenv("APPDATA", appData.path().c_str(), 1);
    const std::string before = ReadFile(StoreFile());
    {
        // The store's folder is mounted read-only for the rest of this block. Where mounting is
        // not possible, the test is skipped rather than failed.
        const testing::ReadOnlyFolder mount(StoreFile().parent_path());
        if (!mount.failure().empty())
            GTEST_SKIP() << "no read-only mount here: " << mount.failure();

        const ProgramRun listed = RunProgram({"list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, "alice\nbob\n");
        const ProgramRun exported = RunProgram({"export", target.path().string()});
        EXPECT_EQ(exported.status, 0) << exported.err;
        EXPECT_TRUE(std::filesystem::exists(target / "Orvane-USB" / "orvane.usb"));

        const std::string told = "The saved accounts could not be stored: you may not change " +
                                 StoreFile().string() + ". Check the owner and permissions";
        // Each command that would change the store must begin its error with the same message
        // naming the store file.
        for (const std::vector<std::string>& change : std::vector<std::vector<std::string>>{
                 {"add", "carl"}, {"remove", "alice"}, {"import", (csv / "accounts.csv")}}) {
            // The same input line goes to every command, and only add reads it as a password.
            const ProgramRun run = RunProgram(change, "c\n");
            EXPECT_EQ(run.status, 1) << change[0];
            // rfind at position 0 returns 0 exactly when the error starts with the expected text.
            EXPECT_EQ(run.err.rfind(told, 0), 0u) << run.err;
        }
    }
    // This check runs after the mount is gone, so it compares the file as it now stands on disk.
    EXPECT_TRUE(ReadFile(StoreFile()) == before);
    ::unsetenv("APPDATA");
}

// A command that only reads makes nothing: on a store not made yet, list is an empty list, and no
// folder or file is left behind.
TEST_F(CommandTest, ListOnAStoreNotMadeYetCreatesNothing) {
    const std::filesystem::path folder = StoreFile().parent_path();
    // The store's whole folder is removed, so list meets a store that was never made.
    std::filesystem::remove_all(folder);
    const ProgramRun listed = RunProgram({"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "");
    // list must not create the folder it would read from.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // Accounts the move from the legacy key has not taken over yet are listed as a start would
    // find them, and the store is left for a start to move them.
    RegWriteBinary(store_.registry(), kCurrentUser, kLegacySettingsKey, u"Data",
                   EncryptText(std::u16string(u"OVold\0po\0\0", 11), GetPassPhrase()));
    const std::string before = ReadFile(StoreFile());
    const ProgramRun legacy = RunProgram({"list"});
    EXPECT_EQ(legacy.status, 0) << legacy.err;
    EXPECT_EQ(legacy.out, "old\n");
    // list shows the legacy account, yet the store file's bytes stay unchanged.
    EXPECT_TRUE(ReadFile(StoreFile()) == before);
}

TEST_F(CommandTest, ImportOfManyRowsIsOneSave) {
    std::string file = "login,password\n";
    Rows expected;
    // 2000 distinct ASCII rows, users 0 to 1999, are built together with the rows they should
    // become.
    for (int i = 0; i < 2000; ++i) {
        const std::string login = "user" + std::to_string(i);
        const std::string password = "pw" + std::to_string(i);
        file += login + "," + password + "\n";
        expected.push_back({std::u16string(login.begin(), login.end()),
                            std::u16string(password.begin(), password.end())});
    }
    testing::TempFolder folder;
    WriteFile(folder / "many.csv", file);
    const ProgramRun run = RunProgram({"import", (folder / "many.csv").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The count uses the plural form here.
    EXPECT_EQ(run.out, "2000 accounts imported.\n");
    // The rows must come back in file order, all 2000 of them.
    EXPECT_EQ(StoredRows(), expected);
}

TEST_F(CommandTest, ImportNamesTwentyFaultsCountsTheRestAndSaysOneAccount) {
    testing::TempFolder folder;
    std::string file = "login,password\n";
    for (int i = 0; i < 23; ++i) file += " ,x\n";
    WriteFile(folder / "faults.csv", file);
    const ProgramRun faulty = RunProgram({"import", (folder / "faults.csv").string()});
    EXPECT_EQ(faulty.status, 1);
    EXPECT_NE(faulty.err.find("line 21: Login missing"), std::string::npos) << faulty.err;
    EXPECT_EQ(faulty.err.find("line 22:"), std::string::npos) << faulty.err;
    EXPECT_NE(faulty.err.find("\nand 3 more faults\nNothing was imported.\n"), std::string::npos)
        << faulty.err;
    // The reminder about Skype's sign-in is for an import that goes ahead.
    EXPECT_EQ(faulty.err.find("Sign me in"), std::string::npos) << faulty.err;
    // Nothing was seeded and nothing was saved, so the store holds no Data value at all.
    EXPECT_FALSE(StoredRows());

    WriteFile(folder / "one.csv", "login,password\nalice,a\n");
    const ProgramRun one = RunProgram({"import", (folder / "one.csv").string()});
    EXPECT_EQ(one.status, 0) << one.err;
    // A single account uses the singular form.
    EXPECT_EQ(one.out, "1 account imported.\n");
    EXPECT_EQ(StoredRows(), kAliceOnly);
}

// The bash completion of remove offers the saved logins, quoted for the shell, from list.
TEST_F(CommandTest, BashCompletesRemoveWithTheSavedLogins) {
    // The second login holds a space, so the completion must escape it for the shell.
    Seed({{u"alice", u"a"}, {u"al bob", u"b"}, {u"carol", u"c"}});
    // A bash run loads the completion script, sets the words being completed with the program's
    // path first, calls the completion function and prints each offered reply on its own line.
    const auto complete = [](const std::string& words, int current) {
        const std::string command = "bash -c 'source \"$1\"; COMP_WORDS=(\"$2\" " + words +
                                    "); COMP_CWORD=" + std::to_string(current) +
                                    "; _orvane_config; printf \"%s\\n\" \"${COMPREPLY[@]}\"' _ " +
                                    ORVANE_COMPLETION + " " + ORVANE_PROGRAM;
        std::string out;
        // When the pipe cannot be opened the result stays empty, which fails every comparison
        // below.
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
            ::pclose(pipe);
        }
        return out;
    };
    // The prefix al offers the two logins that start with it, with the space escaped by a
    // backslash.
    EXPECT_EQ(complete("remove al", 2), "alice\nal\\ bob\n");
    // An empty word offers every saved login.
    EXPECT_EQ(complete("remove \"\"", 2), "alice\nal\\ bob\ncarol\n");
    EXPECT_EQ(complete("remove --h", 2), "--help\n");
    // remove takes one login, so nothing is offered for a second one. printf then prints its
    // format once with an empty argument, which is the single line end.
    EXPECT_EQ(complete("remove alice x", 3), "\n");
}

// The reminder to turn off Skype's own sign-in helps where accounts are being added, not where
// they are only looked at.
TEST_F(CommandTest, TheSkypeReminderComesOnlyWhereAccountsAreAdded) {
    // On an empty store, list succeeds and writes nothing to standard error, so no reminder
    // appears.
    const ProgramRun list = RunProgram({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    const ProgramRun added = RunProgram({"add", "alice"}, "a\n");
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.err.find("You *must* disable the 'Sign me in when Skype starts' feature"),
              std::string::npos)
        << added.err;
}

// Whatever stands where a command reads (a folder, a device, a pipe nobody writes to, a file
// whose reading fails), the command says so and ends with a status of its own: never by a signal
// and never by waiting for ever.
TEST_F(CommandTest, UnreadableInputEndsEveryCommandWithAStatus) {
    Seed({{u"alice", u"a"}});
    testing::TempFolder folder;
    std::filesystem::create_directory(folder / "folder");
    // A named pipe that no test code ever writes to.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const std::string store = StoreFile().string();
    // A folder, a device that never ends, and a file whose reading fails: each must give the same
    // could-not-be-read message.
    for (const std::string& unreadable :
         {(folder / "folder").string(), std::string("/dev/zero"), std::string("/proc/self/mem")}) {
        SCOPED_TRACE(unreadable);
        const ProgramRun imported = RunProgram({"import", unreadable});
        EXPECT_EQ(imported.status, 1);
        EXPECT_EQ(imported.err, unreadable + " could not be read. Nothing was imported.\n");
        EXPECT_EQ(StoredRows(), kAliceOnly);
    }
    // A pipe is read to its end: one nobody writes to is an empty file.
    const std::string pipe = (folder / "pipe").string();
    // The empty pipe gets past reading and fails on its content, the missing header.
    const ProgramRun emptyPipe = RunProgram({"import", pipe});
    EXPECT_EQ(emptyPipe.status, 1);
    EXPECT_NE(emptyPipe.err.find("the first line must be the header login,password."),
              std::string::npos)
        << emptyPipe.err;
    EXPECT_EQ(StoredRows(), kAliceOnly);

    for (const std::string& unreadable :
         {(folder / "folder").string(), pipe, std::string("/proc/self/mem")}) {
        SCOPED_TRACE(unreadable);
        // The same things at the store's place.
        ::setenv("ORVANE_USER_STORE", unreadable.c_str(), 1);
        for (const std::vector<std::string>& command :
             std::vector<std::vector<std::string>>{{"list"},
                                                   {"add", "bob"},
                                                   {"remove", "alice"},
                                                   {"import", "/dev/null"},
                                                   {"export", folder.path().string()}}) {
            const ProgramRun run = RunProgram(command, "b\n");
            // Either status is accepted, but there must be a message and the run must end.
            EXPECT_TRUE(run.status == 1 || run.status == 2) << command[0] << ": " << run.status;
            EXPECT_FALSE(run.err.empty()) << command[0];
        }
        ::setenv("ORVANE_USER_STORE", store.c_str(), 1);
    }
}

// A store path that cannot lead to a file is told as what it is.
TEST_F(CommandTest, AStorePathThatLeadsNowhereIsToldAsSuch) {
    testing::TempFolder folder;
    // Two links that point at each other make a loop that never reaches a file.
    std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
    std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    WriteFile(folder / "plain", "x");
    const std::string inLoop = (folder / "loop-a" / "user.db").string();
    // This path goes through a regular file as if it were a folder.
    const std::string underFile = (folder / "plain" / "orvane" / "user.db").string();
    const std::string store = StoreFile().string();
    struct Case {
        std::string store, advice;
    };
    for (const Case& c : std::vector<Case>{
             {inLoop, "the path " + inLoop + " goes through links that lead back to themselves."},
             {underFile, (folder / "plain").string() + " is a file, not a folder, so " + underFile +
                             " cannot be in it."}}) {
        ::setenv("ORVANE_USER_STORE", c.store.c_str(), 1);
        for (const std::vector<std::string>& command :
             std::vector<std::vector<std::string>>{{"list"}, {"add", "bob"}}) {
            const ProgramRun run = RunProgram(command, "b\n");
            EXPECT_EQ(run.status, 1) << command[0];
            EXPECT_NE(run.err.find(c.advice), std::string::npos) << run.err;
            // Neither path may be mistaken for a store held by another program.
            EXPECT_EQ(run.err.find("Close other programs"), std::string::npos) << run.err;
        }
    }
    ::setenv("ORVANE_USER_STORE", store.c_str(), 1);
}

}  // namespace
}  // namespace orvane
