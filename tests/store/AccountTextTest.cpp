// Building and parsing the account text, byte for byte as the launcher reads it.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "tests/support/AccountRows.h"

namespace orvane {
namespace {

using namespace std::string_literals;

using Row = testing::AccountRow;
using testing::TableRows;

class AccountTextTest : public ::testing::Test {
  protected:
    // Each test starts from the empty table, since appends and parses add to whatever is already
    // there.
    void SetUp() override { ResetAccountTable(); }
};

// A built text is the magic OV followed, for each entry with a login, by login, U+0000, password
// and two U+0000, in table order.
TEST_F(AccountTextTest, BuildLaysOutRecordsInTableOrderAndSkipsDeletedEntries) {
    EXPECT_EQ(BuildAccountText(), u"OV");

    AppendAccount(u"anna", u"pa");
    AppendAccount(u"gone", u"pg");
    AppendAccount(u"Bob", u"pb");
    DeleteAccount(u"gone");
    EXPECT_EQ(BuildAccountText(), u"OVanna\0pa\0\0Bob\0pb\0\0"s);

    // DeleteAccount folds case, so bob blanks the entry stored as Bob.
    DeleteAccount(u"anna");
    DeleteAccount(u"bob");
    EXPECT_EQ(BuildAccountText(), u"OV") << "only tombstones left";

    // The format has no escape: an empty password leaves three U+0000 in a row.
    AppendAccount(u"carl", u"");
    EXPECT_EQ(BuildAccountText(), u"OVcarl\0\0\0"s);
}

// Parsing splits what follows OV at each pair of U+0000, then at single U+0000. A piece whose
// login is empty or that has no password field is dropped, and fields past the second are ignored.
// In the skipped-piece case the pieces are anna alone, then one starting with U+0000 that holds
// Bob and pb, then carl with pc, and only carl survives.
TEST_F(AccountTextTest, ParseCases) {
    struct Case {
        const char* name;
        std::u16string text;
        bool accepted;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        {"empty text", u"", false, {}},
        {"one letter", u"O", false, {}},
        {"magic in lower case", u"ovanna\0pw\0\0"s, false, {}},
        {"magic alone", u"OV", true, {}},
        {"magic and an empty record", u"OV\0\0"s, true, {}},
        {"two records", u"OVanna\0pa\0\0Bob\0pb\0\0"s, true, {{u"anna", u"pa"}, {u"Bob", u"pb"}}},
        {"no trailing separator", u"OVanna\0pa"s, true, {{u"anna", u"pa"}}},
        {"extra fields are ignored", u"OVanna\0pa\0x\0y\0\0"s, true, {{u"anna", u"pa"}}},
        {"piece starting with NUL is skipped",
         u"OVanna\0\0\0Bob\0pb\0\0carl\0pc\0\0"s,
         true,
         {{u"carl", u"pc"}}},
        {"login without password field is skipped",
         u"OVanna\0\0Bob\0pb\0\0"s,
         true,
         {{u"Bob", u"pb"}}},
        {"duplicates are kept", u"OVa\0x\0\0A\0y\0\0"s, true, {{u"a", u"x"}, {u"A", u"y"}}},
        {"fields are taken untrimmed", u"OV anna \0 p \0\0"s, true, {{u" anna ", u" p "}}},
        {"text after the magic without records", u"OVjunk"s, true, {}},
        {"an empty password from another program is kept",
         u"OVa\0x\0\0b\0"s,
         true,
         {{u"a", u"x"}, {u"b", u""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is reset for each case because an accepted parse appends to it.
        ResetAccountTable();
        EXPECT_EQ(ParseAccountText(c.text), c.accepted);
        EXPECT_EQ(TableRows(), c.rows);
    }
}

// A text without the OV magic is refused and adds no rows, leaving the appended row and the
// earlier parsed row as they were.
TEST_F(AccountTextTest, ParseAppendsToWhatIsThereAndARefusalChangesNothing) {
    AppendAccount(u"first", u"1");
    EXPECT_TRUE(ParseAccountText(u"OVsecond\0002\0\0"s));
    EXPECT_FALSE(ParseAccountText(u"XYthird\0003\0\0"s));
    EXPECT_EQ(TableRows(), (std::vector<Row>{{u"first", u"1"}, {u"second", u"2"}}));
}

// What a save checks before it writes: the text read back as the table holds it, or the account
// whose record the format cannot carry, which may lie before the first record that differs.
TEST_F(AccountTextTest, ATextThatWouldNotReadBackNamesTheAccount) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::optional<UnreadableRecord> expected;
    };
    // An empty password builds b followed by three U+0000. The parse reads that as a login with no
    // password, then a piece starting with U+0000 that swallows r1. The account named is b, the
    // first one lost, not r1.
    const std::vector<Case> cases = {
        {"no accounts", {}, std::nullopt},
        {"accounts that read back", {{u"a", u"x"}, {u"b", u"y"}}, std::nullopt},
        {"an empty password before others",
         {{u"a", u"x"}, {u"b", u""}, {u"r1", u"p1"}},
         UnreadableRecord{u"b", RecordFault::EmptyPassword}},
        {"an empty password last",
         {{u"a", u"x"}, {u"b", u""}},
         UnreadableRecord{u"b", RecordFault::EmptyPassword}},
        {"U+0000 in a password",
         {{u"a", u"x"}, {u"b", u"p\0q"s}},
         UnreadableRecord{u"b", RecordFault::ZeroCharacter}},
        {"U+0000 in a login",
         {{u"a\0b"s, u"x"}},
         UnreadableRecord{u"a\0b"s, RecordFault::ZeroCharacter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAccountTable();
        for (const Row& row : c.rows) AppendAccount(row.login, row.password);
        // Only the built text is passed in; the table is merely read and must be left as it was.
        const std::optional<UnreadableRecord> found = FirstRecordNotReadBack(BuildAccountText());
        EXPECT_EQ(found.has_value(), c.expected.has_value());
        if (found && c.expected) {
            EXPECT_EQ(found->login, c.expected->login);
            EXPECT_EQ(found->fault, c.expected->fault);
        }
        EXPECT_EQ(TableRows(), c.rows) << "the table is left as it was";
    }
}

TEST_F(AccountTextTest, RandomTablesSurviveBuildThenParse) {
    // A fixed seed makes every round repeat identically on each run.
    std::mt19937 random(20261213);
    // Any code unit but U+0000, which the format cannot carry; high units included.
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    // Lengths start at 1, so no login or password is empty and every live row must read back.
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 200; ++round) {
        ResetAccountTable();
        std::vector<Row> expected;
        // Rounds cycle through 0 to 8 accounts, so empty tables are tried too.
        const int count = round % 9;
        for (int i = 0; i < count; ++i) {
            std::u16string login, password;
            for (int k = length(random); k > 0; --k) login += static_cast<char16_t>(unit(random));
            for (int k = length(random); k > 0; --k)
                password += static_cast<char16_t>(unit(random));
            AppendAccount(login, password);
            if (i % 3 == 2) {
                // Clearing the login makes the entry a tombstone that the build skips, so it is
                // left out of the expected rows.
                Accounts.ClearLogin(Accounts.size() - 1);  // a deleted entry leaves no trace
            } else {
                expected.push_back({login, password});
            }
        }
        const std::u16string text = BuildAccountText();
        // The table is emptied before parsing because the parse appends, and the result must equal
        // only the live rows that were built.
        ResetAccountTable();
        ASSERT_TRUE(ParseAccountText(text));
        ASSERT_EQ(TableRows(), expected);
    }
}

}  // namespace
}  // namespace orvane
