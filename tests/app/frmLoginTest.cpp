// The account dialog: prefill, the checks in their order, and what OK writes into the table.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/frmLogin.h"
#include "store/AccountRules.h"
#include "store/AccountTable.h"
#include "tests/support/AccountRows.h"
#include "tests/support/ScriptedToolkit.h"

namespace orvane {
namespace {

using testing::ScriptedForm;
using testing::ScriptedToolkit;

using Entry = testing::AccountRow;

// One row of the OK table: `table` is loaded before the dialog is built, and `editLogin` picks add
// (empty) or modify. The three strings go into the boxes, and the last three fields are checked
// after the click.
struct OkCase {
    const char* name;
    std::vector<Entry> table;
    std::u16string editLogin;
    std::u16string login, password, retyped;
    std::optional<std::u16string> message;  // the one warning shown, if any
    // The whole table after the click, compared row by row, so row order and untouched rows count
    // too.
    std::vector<Entry> tableAfter;
    // What txtuser holds after the click. The trimmed login is written back even when a later
    // check stops OK, so " anna " with an empty password leaves "anna" in the box.
    std::u16string loginBoxAfter;
};

class frmLoginTest : public ::testing::Test {
  protected:
    // Runs before each test so that rows filled by one test do not reach the next.
    void SetUp() override { ResetAccountTable(); }

    ScriptedToolkit toolkit;
    // Fixture members are built before SetUp runs, so tests that need a prefill fill the table
    // first and then call Load.
    frmLogin dialog{toolkit, u""};  // adds an account
    ScriptedForm form{frmLoginDescription()};
};

// Each case drives one OK click. The table is compared in both branches, so a failing check must
// leave the table as it was.
TEST_F(frmLoginTest, OkChecksAndWrites) {
    const std::vector<Entry> ab = {{u"anna", u"pa"}, {u"bob", u"pb"}};
    const std::vector<OkCase> cases = {
        {"add trims the login only",
         {},
         u"",
         u"  anna  ",
         u" pw ",
         u" pw ",
         {},
         {{u"anna", u" pw "}},
         u"anna"},
        {"a tab is content", {}, u"", u"\tanna", u"pw", u"pw", {}, {{u"\tanna", u"pw"}}, u"\tanna"},
        {"login of spaces keeps its spaces",
         {},
         u"",
         u"   ",
         u"pw",
         u"pw",
         kLoginMissing,
         {},
         u"   "},
        {"trimmed login shows although a later check fails",
         {},
         u"",
         u" anna ",
         u"",
         u"",
         kPasswordEmpty,
         {},
         u"anna"},
        {"password of spaces", {}, u"", u"anna", u"  ", u"  ", kPasswordEmpty, {}, u"anna"},
        {"retype empty", {}, u"", u"anna", u"pw", u"", kRetypeEmpty, {}, u"anna"},
        {"a leading space differs", {}, u"", u"anna", u" pw", u"pw", kPasswordsDiffer, {}, u"anna"},
        {"case differs", {}, u"", u"anna", u"Pw", u"pw", kPasswordsDiffer, {}, u"anna"},
        {"only the first failing check speaks", {}, u"", u"", u"", u"x", kLoginMissing, {}, u""},
        {"duplicate names the login as typed", ab, u"", u" ANNA ", u"x", u"x",
         u"Account ANNA already saved for autologin.", ab, u"ANNA"},
        {"modify may rename onto another login",
         ab,
         u"bob",
         u"anna",
         u"n",
         u"n",
         {},
         {{u"anna", u"pa"}, {u"anna", u"n"}},
         u"anna"},
        {"modify acts on the first case-insensitive match",
         {{u"Anna", u"1"}, {u"anna", u"2"}},
         u"anna",
         u"anna",
         u"3",
         u"3",
         {},
         {{u"anna", u"3"}, {u"anna", u"2"}},
         u"anna"},
        {"modify of a vanished login writes nothing",
         ab,
         u"carl",
         u"carl",
         u"c",
         u"c",
         {},
         ab,
         u"carl"},
    };
    // Each case gets its own dialog and box, so the closed flag and the texts start fresh. The
    // toolkit is shared across cases, which is why its messages are cleared per case.
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FillTable(c.table);
        frmLogin edit(toolkit, c.editLogin);
        toolkit.messages.clear();
        ScriptedForm box(frmLoginDescription());
        box.SetText("txtuser", c.login);
        box.SetText("txtpass", c.password);
        box.SetText("txtpass2", c.retyped);

        // Command2 is the OK button. Command1, used in the last test, is Cancel.
        edit.Click(box, "Command2");

        // The checks run in a fixed order and only the first failure speaks. An empty login with
        // retype "x" gives kLoginMissing, not a password warning.
        if (c.message) {
            ASSERT_EQ(toolkit.messages.size(), 1u);
            EXPECT_EQ(toolkit.messages[0].text, *c.message);
            EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
            EXPECT_EQ(toolkit.messages[0].buttons, MessageButtons::Ok);
            EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
            EXPECT_FALSE(box.closed);
        } else {
            EXPECT_TRUE(toolkit.messages.empty());
            EXPECT_TRUE(box.closed);
        }
        // A modify whose login has vanished ("carl") still closes the box, yet leaves the table
        // unchanged.
        EXPECT_EQ(testing::TableRows(), c.tableAfter);
        EXPECT_EQ(box.Text("txtuser"), c.loginBoxAfter);
    }
}

TEST_F(frmLoginTest, AddingALoginDeletedEarlierAppendsANewEntry) {
    testing::FillTable({{u"anna", u"old"}});
    DeleteAccount(u"anna");
    form.SetText("txtuser", u"anna");
    form.SetText("txtpass", u"new");
    form.SetText("txtpass2", u"new");
    dialog.Click(form, "Command2");
    // DeleteAccount leaves the row in place with an empty login. Adding "anna" again therefore
    // appends a new row instead of reusing that slot.
    EXPECT_EQ(testing::TableRows(), (std::vector<Entry>{{u"", u"old"}, {u"anna", u"new"}}));
}

// "ANNA" matches case-insensitively, and the first match, "Anna", is taken, skipping "x" and the
// later "anna". OK with unchanged boxes leaves all three rows where they were.
TEST_F(frmLoginTest, ModifyPrefillsFromTheFirstMatchAndOkUnchangedKeepsThePlace) {
    testing::FillTable({{u"x", u"1"}, {u"Anna", u"secret"}, {u"anna", u"other"}});
    frmLogin modify(toolkit, u"ANNA");
    modify.Load(form);
    EXPECT_EQ(form.Text("txtuser"), u"Anna");
    EXPECT_EQ(form.Text("txtpass"), u"secret");
    EXPECT_EQ(form.Text("txtpass2"), u"secret");
    modify.Click(form, "Command2");
    EXPECT_TRUE(form.closed);
    EXPECT_EQ(testing::TableRows(),
              (std::vector<Entry>{{u"x", u"1"}, {u"Anna", u"secret"}, {u"anna", u"other"}}));
}

// The prefill copies "   " into both password boxes. Spaces-only counts as empty, as in "password
// of spaces", so OK warns.
TEST_F(frmLoginTest, PrefillOfABlankPasswordFailsItsCheck) {
    testing::FillTable({{u"anna", u"   "}});
    frmLogin modify(toolkit, u"anna");
    modify.Load(form);
    modify.Click(form, "Command2");
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, kPasswordEmpty);
}

// Add starts with empty boxes even though the table has rows. The close request is allowed, and
// Cancel closes without a message, so the typed "bob" never reaches the table.
TEST_F(frmLoginTest, AddStartsEmptyAndCancelOrCloseBoxChangeNothing) {
    testing::FillTable({{u"anna", u"pa"}});
    dialog.Load(form);
    EXPECT_EQ(form.Text("txtuser"), u"");
    EXPECT_EQ(form.Text("txtpass"), u"");
    form.SetText("txtuser", u"bob");
    form.SetText("txtpass", u"pb");
    form.SetText("txtpass2", u"pb");
    EXPECT_TRUE(dialog.QueryClose(form, CloseReason::UserCommand));
    dialog.Click(form, "Command1");
    EXPECT_TRUE(form.closed);
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_EQ(testing::TableRows(), (std::vector<Entry>{{u"anna", u"pa"}}));
}

}  // namespace
}  // namespace orvane
