// The main window's logic: the list, the account buttons, save, cancel, closing and the banner,
// with a scripted toolkit over the real settings store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "crypto/mdlAES.h"
#include "platform/ProcessControl.h"
#include "platform/Registry.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"
#include "tests/support/FailingRegistry.h"
#include "tests/support/NoFiles.h"
#include "tests/support/ScriptedToolkit.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using testing::ProcessEnded;
using testing::ScriptedForm;
using testing::ScriptedToolkit;
using testing::SettingsKeys;
using testing::TestStore;
using Items = std::vector<std::u16string>;

// The windows' logic never reaches the file system outside the export.
using testing::NoFiles;

// What the user types into the account dialog before clicking OK.
ScriptedToolkit::DialogScript Type(std::u16string login, std::u16string password) {
    return [=](ScriptedForm& dialog, FormHandler& handler) {
        dialog.SetText("txtuser", login);
        dialog.SetText("txtpass", password);
        dialog.SetText("txtpass2", password);
        handler.Click(dialog, "Command2");
    };
}

class frmMainTest : public ::testing::Test {
  protected:
    // Stores accounts as an earlier run would have saved them.
    void Stored(const std::u16string& accountText) {
        RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                       EncryptText(accountText, GetPassPhrase()));
    }
    void Start() { window.Load(form); }
    std::u16string SavedText() {
        return DecryptText(RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {}),
                           GetPassPhrase());
    }
    void ExpectNothingSelected() {
        EXPECT_EQ(form.ListSelectedIndex("lst"), -1);
        EXPECT_FALSE(form.IsEnabled("cmdModify"));
        EXPECT_FALSE(form.IsEnabled("cmdDelete"));
    }
    // After an action on the list: the focus back on it, `item` selected as a click would.
    void ExpectSelectedInFocusedList(const std::u16string& item) {
        const int selected = form.ListSelectedIndex("lst");
        EXPECT_EQ(selected >= 0 ? form.ListItem("lst", selected) : u"(none)", item);
        EXPECT_TRUE(form.IsEnabled("cmdModify"));
        EXPECT_TRUE(form.IsEnabled("cmdDelete"));
        EXPECT_EQ(form.focused, "lst");
    }

    TestStore store{SettingsKeys()};
    ScriptedToolkit toolkit;
    NoFiles files;
    frmMain window{Services{toolkit, store.registry(), files}};
    ScriptedForm form{frmMainDescription()};
};

TEST_F(frmMainTest, FirstStartShowsTheNoticeAndAnEmptyList) {
    Start();
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, kFirstRunNotice);
    EXPECT_TRUE(form.Items().empty());
    ExpectNothingSelected();
    for (const char* always : {"cmdAdd", "cmdSave", "cmdCancel", "Command1"}) {
        EXPECT_TRUE(form.IsEnabled(always)) << always;
    }
}

TEST_F(frmMainTest, AStoreThatCannotBeReadEndsTheProgramBeforeItsWindowShows) {
    Stored(u"OVanna\0a\0\0"s);
    testing::FailingRegistry failing(store.registry(), {{kCurrentUser, kSettingsKey, u"Data"}});
    frmMain blocked{Services{toolkit, failing, files}};
    // The program's exit status tells a script that it ended without its window.
    int exitStatus = kExitDone;
    try {
        blocked.Load(form);
        ADD_FAILURE() << "the window went on over accounts that were not read";
    } catch (const ProcessEnded& ended) {
        exitStatus = ended.exitStatus;
    }
    EXPECT_EQ(exitStatus, kExitFailed);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text,
              store.registry().FailureAdvice({kCurrentUser, kSettingsKey, 5, false}));
    EXPECT_TRUE(form.Items().empty());
}

TEST_F(frmMainTest, StoredAccountsAreListedSortedWithoutRegardToCase) {
    Stored(u"OVzed\0a\0\0Bob\0b\0\0anna\0c\0\0"s);
    Start();
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_EQ(form.Items(), (Items{u"anna", u"Bob", u"zed"}));
    ExpectNothingSelected();
}

TEST_F(frmMainTest, SelectionEnablesModifyAndDelete) {
    Stored(u"OVanna\0a\0\0"s);
    Start();
    form.UserSelects(window, u"anna");
    EXPECT_TRUE(form.IsEnabled("cmdModify"));
    EXPECT_TRUE(form.IsEnabled("cmdDelete"));
    form.ListSelect("lst", -1);
    window.Click(form, "lst");
    ExpectNothingSelected();
}

TEST_F(frmMainTest, EveryWayOutOfTheDialogRefillsTheList) {
    Stored(u"OVbob\0b\0\0"s);
    Start();
    toolkit.dialogs.push_back(Type(u"anna", u"pa"));
    toolkit.dialogs.push_back([](ScriptedForm& dialog, FormHandler& handler) {
        handler.Click(dialog, "Command1");  // Cancel
    });
    toolkit.dialogs.push_back([](ScriptedForm&, FormHandler&) {});  // closed by its close box

    window.Click(form, "cmdAdd");
    EXPECT_EQ(form.Items(), (Items{u"anna", u"bob"}));
    EXPECT_EQ(toolkit.dialogCaptions.back(), u"Orvane - Add/Modify Account");
    ExpectSelectedInFocusedList(u"anna");
    // An Add that changed nothing leaves the selection as it was, and the list has the focus.
    for (int run = 0; run < 2; ++run) {
        form.UserSelects(window, u"bob");
        form.focused.clear();
        window.Click(form, "cmdAdd");
        ExpectSelectedInFocusedList(u"bob");
    }
    EXPECT_EQ(BuildAccountText(), u"OVbob\0b\0\0anna\0pa\0\0"s) << "added at the end of the table";
}

TEST_F(frmMainTest, ModifyAndDeleteActOnTheFirstMatchInTableOrder) {
    Stored(u"OVAnna\0one\0\0anna\0two\0\0"s);
    Start();
    EXPECT_EQ(form.Items().size(), 2u);

    toolkit.dialogs.push_back([](ScriptedForm& dialog, FormHandler& handler) {
        EXPECT_EQ(dialog.Text("txtuser"), u"Anna") << "prefilled from the first match";
        EXPECT_EQ(dialog.Text("txtpass"), u"one");
        dialog.SetText("txtpass", u"new");
        dialog.SetText("txtpass2", u"new");
        handler.Click(dialog, "Command2");
    });
    form.UserSelects(window, u"anna");
    window.Click(form, "cmdModify");
    EXPECT_EQ(BuildAccountText(), u"OVAnna\0new\0\0anna\0two\0\0"s);

    form.UserSelects(window, u"anna");
    window.Click(form, "cmdDelete");
    EXPECT_TRUE(toolkit.messages.empty()) << "Delete asks nothing";
    EXPECT_EQ(form.Items(), (Items{u"anna"}));
    EXPECT_EQ(BuildAccountText(), u"OVanna\0two\0\0"s);
    ExpectSelectedInFocusedList(u"anna");
}

TEST_F(frmMainTest, AFewThousandAccountsAreListedInOrderAndEveryRefillResetsTheStates) {
    // Table order is not list order: numbers from the back, every third in capitals, and
    // logins that differ only in case far apart in the table.
    std::u16string text = u"OV";
    Items expected;
    for (int i = 2999; i >= 0; --i) {
        const std::string digits = std::to_string(10000 + i);
        const std::u16string login =
            (i % 3 == 0 ? u"USER" : u"user") + std::u16string(digits.begin() + 1, digits.end());
        text += login + u'\0' + u"pw" + u'\0' + u'\0';
    }
    text += u"user0000"s + u'\0' + u"again" + u'\0' + u'\0';
    expected.push_back(u"USER0000");
    expected.push_back(u"user0000");
    for (int i = 1; i < 3000; ++i) {
        const std::string digits = std::to_string(10000 + i);
        expected.push_back((i % 3 == 0 ? u"USER" : u"user") +
                           std::u16string(digits.begin() + 1, digits.end()));
    }
    Stored(text);
    Start();
    EXPECT_EQ(form.Items(), expected);
    ExpectNothingSelected();

    form.UserSelects(window, u"user1501");
    EXPECT_TRUE(form.IsEnabled("cmdModify"));
    EXPECT_TRUE(form.IsEnabled("cmdDelete"));
    window.Click(form, "cmdDelete");
    expected.erase(std::find(expected.begin(), expected.end(), u"user1501"));
    EXPECT_EQ(form.Items(), expected);
    ExpectSelectedInFocusedList(u"user1502");

    toolkit.dialogs.push_back(Type(u"User1501", u"back"));
    window.Click(form, "cmdAdd");
    expected.insert(std::find(expected.begin(), expected.end(), u"user1502"), u"User1501");
    EXPECT_EQ(form.Items(), expected);
    ExpectSelectedInFocusedList(u"User1501");
}

TEST_F(frmMainTest, ClosingAsksWhetherToSave) {
    Stored(u"OVanna\0a\0\0"s);
    Start();
    form.UserSelects(window, u"anna");
    window.Click(form, "cmdDelete");

    toolkit.answers = {MessageAnswer::No};
    EXPECT_TRUE(window.QueryClose(form, CloseReason::UserCommand));
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, u"Save Settings?");
    EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(toolkit.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(toolkit.messages[0].title, u"Orvane_Config");
    EXPECT_EQ(SavedText(), u"OVanna\0a\0\0"s) << "No saves nothing";

    toolkit.answers = {MessageAnswer::Yes};
    EXPECT_THROW(window.QueryClose(form, CloseReason::UserCommand), ProcessEnded);
    EXPECT_EQ(RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {}),
              Bytes(2, 0));
}

// The list's keys run the buttons' own handlers, with their rules: nothing without a selection.
TEST_F(frmMainTest, TheListsKeysAndDoubleClickModifyAndDeleteAsTheButtonsDo) {
    Stored(u"OVanna\0a\0\0bob\0b\0\0carl\0c\0\0"s);
    Start();
    window.KeyPress(form, "lst", FormKey::Enter);
    window.KeyPress(form, "lst", FormKey::Delete);
    window.DoubleClick(form, "lst");
    EXPECT_TRUE(toolkit.dialogCaptions.empty()) << "nothing selected: no dialog";
    EXPECT_EQ(form.Items(), (Items{u"anna", u"bob", u"carl"}));

    form.Focus("lst");  // typing reaches the list only when it has the focus
    window.ListTyped(form, "lst", u'B', 0);
    ExpectSelectedInFocusedList(u"bob");
    const auto editsBob = [](ScriptedForm& dialog, FormHandler&) {
        EXPECT_EQ(dialog.Text("txtuser"), u"bob");
    };
    toolkit.dialogs.push_back(editsBob);
    window.KeyPress(form, "lst", FormKey::Enter);
    toolkit.dialogs.push_back(editsBob);
    window.DoubleClick(form, "lst");
    EXPECT_EQ(toolkit.dialogCaptions.size(), 2u);
    ExpectSelectedInFocusedList(u"bob");

    window.KeyPress(form, "cmdAdd", FormKey::Delete);
    EXPECT_EQ(form.Items().size(), 3u) << "Delete on a button deletes nothing";
    window.KeyPress(form, "lst", FormKey::Delete);
    EXPECT_EQ(form.Items(), (Items{u"anna", u"carl"}));
    ExpectSelectedInFocusedList(u"carl");
    window.KeyPress(form, "lst", FormKey::Delete);
    ExpectSelectedInFocusedList(u"anna");  // the last one deleted: the one before it
    EXPECT_TRUE(toolkit.messages.empty()) << "Delete asks nothing";
}

// Esc in the main window is its close box: the same question, and No closes.
TEST_F(frmMainTest, EscAsksAsTheCloseBoxDoes) {
    Stored(u"OVanna\0a\0\0"s);
    Start();
    toolkit.answers = {MessageAnswer::No};
    window.KeyPress(form, "lst", FormKey::Escape);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, u"Save Settings?");
    EXPECT_TRUE(form.closed);

    toolkit.answers = {MessageAnswer::Yes};
    EXPECT_THROW(window.KeyPress(form, "cmdAdd", FormKey::Escape), ProcessEnded);
    EXPECT_EQ(SavedText(), u"OVanna\0a\0\0"s);
}

TEST_F(frmMainTest, ClosingWithTheSessionOrForAnyOtherReasonNeitherAsksNorSaves) {
    Start();
    toolkit.messages.clear();
    AppendAccount(u"anna", u"a");
    for (CloseReason reason : {CloseReason::SessionEnding, CloseReason::Other}) {
        EXPECT_TRUE(window.QueryClose(form, reason));
    }
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_EQ(RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {}), Bytes{0});
}

// A Yes whose save is refused, as the registry refuses writes without rights.
TEST_F(frmMainTest, AYesWhoseSaveFailsKeepsTheWindowOpen) {
    testing::FailingRegistry failing(store.registry(),
                                     {{kCurrentUser, kSettingsKey, u"Data", 5, true}});
    frmMain broken{Services{toolkit, failing, files}};
    broken.Load(form);
    AppendAccount(u"anna", u"a");
    toolkit.messages.clear();
    toolkit.answers = {MessageAnswer::Yes};
    EXPECT_FALSE(broken.QueryClose(form, CloseReason::UserCommand));
    ASSERT_EQ(toolkit.messages.size(), 2u);
    EXPECT_EQ(toolkit.messages[1].text, kSaveFailedWarning);
    EXPECT_FALSE(form.closed);
}

// A save merges what another program saved meanwhile; when its write does not take, the window
// stays open and lists the merged accounts, which are what the table now holds.
TEST_F(frmMainTest, AMergedSaveThatFailsListsTheMergedAccounts) {
    Stored(u"OVanna\0a\0\0"s);
    testing::FailingRegistry failing(store.registry(),
                                     {{kCurrentUser, kSettingsKey, u"Data", 5, true}});
    frmMain broken{Services{toolkit, failing, files}};
    broken.Load(form);
    Stored(u"OVanna\0a\0\0bob\0b\0\0"s);
    toolkit.dialogs.push_back(Type(u"carol", u"c"));
    broken.Click(form, "cmdAdd");
    toolkit.messages.clear();

    EXPECT_NO_THROW(broken.Click(form, "cmdSave"));
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].text, kSaveFailedWarning);
    EXPECT_EQ(form.Items(), (Items{u"anna", u"bob", u"carol"}));
    ExpectSelectedInFocusedList(u"carol");
}

// An account with an empty password, from another program's list, is listed; Save will not write
// it back (it would lose that account or the one after it), names it and keeps the window open
// until it is mended.
TEST_F(frmMainTest, SaveKeepsTheWindowOpenWhileAnAccountCannotBeSaved) {
    Stored(u"OVa\0x\0\0b\0"s);
    const std::u16string stored = SavedText();
    Start();
    EXPECT_EQ(form.Items(), (Items{u"a", u"b"}));
    toolkit.dialogs.push_back(Type(u"r1", u"p1"));
    window.Click(form, "cmdAdd");

    EXPECT_NO_THROW(window.Click(form, "cmdSave"));
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_NE(toolkit.messages[0].text.find(u"The account b has no password"),
              std::u16string::npos);
    EXPECT_EQ(form.Items(), (Items{u"a", u"b", u"r1"}));
    EXPECT_EQ(SavedText(), stored);

    toolkit.dialogs.push_back([](ScriptedForm& dialog, FormHandler& handler) {
        dialog.SetText("txtpass", u"pb");
        dialog.SetText("txtpass2", u"pb");
        handler.Click(dialog, "Command2");
    });
    form.UserSelects(window, u"b");
    window.Click(form, "cmdModify");
    EXPECT_THROW(window.Click(form, "cmdSave"), ProcessEnded);
    EXPECT_EQ(SavedText(), u"OVa\0x\0\0b\0pb\0\0r1\0p1\0\0"s);
}

// Every way of ending from the window once the user deleted accounts: Save and Cancel end the
// process without a question, Save storing the table as it is now (deleted entries left out);
// an account another program changed meanwhile, which the user deleted, is asked about by either
// way of saving: Yes deletes it, No keeps the other program's version, Cancel writes nothing and
// keeps the window open.
TEST_F(frmMainTest, EveryWayOfEndingStoresTheTableOnlyWhenItMay) {
    enum class Way { SaveButton, CancelButton, CloseBox };
    // The accounts stored before the start, the other program's, the table as the user left it
    // (anna), or the marker for no accounts.
    enum class Holds { Kept, Other, Table, Empty };
    struct Case {
        const char* name;
        std::vector<std::u16string> deleted;
        bool changedElsewhere;  // another program saves while the window is open
        Way way;
        MessageAnswer answer;  // to the question about the account both changed
        bool ends;
        Holds data;  // what Data holds afterwards
    };
    const MessageAnswer none = MessageAnswer::Ok;  // no question is asked
    const Case cases[] = {
        {"Save", {u"bob"}, false, Way::SaveButton, none, true, Holds::Table},
        {"Save with every account deleted",
         {u"bob", u"anna"},
         false,
         Way::SaveButton,
         none,
         true,
         Holds::Empty},
        {"Cancel", {u"bob"}, false, Way::CancelButton, none, true, Holds::Kept},
        {"Cancel after another program saved",
         {u"bob"},
         true,
         Way::CancelButton,
         none,
         true,
         Holds::Other},
        {"Save, Yes", {u"bob"}, true, Way::SaveButton, MessageAnswer::Yes, true, Holds::Table},
        {"Save, No", {u"bob"}, true, Way::SaveButton, MessageAnswer::No, true, Holds::Other},
        {"Save, Cancel",
         {u"bob"},
         true,
         Way::SaveButton,
         MessageAnswer::Cancel,
         false,
         Holds::Other},
        {"close box, Yes", {u"bob"}, true, Way::CloseBox, MessageAnswer::Yes, true, Holds::Table},
        {"close box, No", {u"bob"}, true, Way::CloseBox, MessageAnswer::No, true, Holds::Other},
        {"close box, Cancel",
         {u"bob"},
         true,
         Way::CloseBox,
         MessageAnswer::Cancel,
         false,
         Holds::Other},
    };
    const std::u16string kept = u"OVanna\0a\0\0bob\0b\0\0"s;
    // The other program gives bob a new password, which the window deleted: a conflict.
    const Bytes other = *EncryptText(u"OVanna\0a\0\0bob\0new\0\0"s, GetPassPhrase());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit.messages.clear();
        Stored(kept);
        frmMain opened{Services{toolkit, store.registry(), files}};
        opened.Load(form);
        for (const std::u16string& login : c.deleted) {
            form.UserSelects(opened, login);
            opened.Click(form, "cmdDelete");
        }
        if (c.changedElsewhere) {
            RegWriteBinary(*store.Reopen(), kCurrentUser, kSettingsKey, u"Data", other);
        }

        // A question the case does not expect finds no answer and fails the test.
        toolkit.answers.clear();
        if (c.way == Way::CloseBox) toolkit.answers.push_back(MessageAnswer::Yes);
        const bool asksAboutTheChange = c.changedElsewhere && c.way != Way::CancelButton;
        if (asksAboutTheChange) toolkit.answers.push_back(c.answer);
        bool ended = false;
        try {
            switch (c.way) {
                case Way::CloseBox:
                    EXPECT_FALSE(opened.QueryClose(form, CloseReason::UserCommand));
                    break;
                case Way::SaveButton:
                    opened.Click(form, "cmdSave");
                    break;
                case Way::CancelButton:
                    opened.Click(form, "cmdCancel");
                    break;
            }
        } catch (const ProcessEnded&) {
            ended = true;
        }

        std::vector<std::u16string> asked;
        for (const testing::ShownMessage& shown : toolkit.messages) asked.push_back(shown.text);
        std::vector<std::u16string> expectedAsked;
        if (c.way == Way::CloseBox) expectedAsked.push_back(u"Save Settings?");
        if (asksAboutTheChange) {
            expectedAsked.push_back(
                u"These accounts were changed both here and by another program since Orvane "
                u"Config started: bob. Keep the versions from this window?");
        }
        ASSERT_EQ(asked, expectedAsked);
        if (asksAboutTheChange) {
            EXPECT_EQ(toolkit.messages.back().buttons, MessageButtons::YesNoCancelDefaultCancel);
        }
        EXPECT_EQ(ended, c.ends);
        switch (c.data) {
            case Holds::Kept:
                EXPECT_EQ(SavedText(), kept);
                break;
            case Holds::Other:
                EXPECT_EQ(RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {}),
                          other);
                break;
            case Holds::Table:
                EXPECT_EQ(SavedText(), u"OVanna\0a\0\0"s);
                break;
            case Holds::Empty:
                EXPECT_EQ(RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {}),
                          Bytes(2, 0));
                break;
        }
        EXPECT_FALSE(form.closed);
        if (!c.ends) {
            EXPECT_EQ(form.Items(), (Items{u"anna"})) << "the list as the user left it";
        }
    }
}

TEST_F(frmMainTest, TheBannerOpensTheWebPageOncePerRun) {
    Start();
    window.Click(form, "Picture1");
    window.Click(form, "Picture1");
    EXPECT_EQ(toolkit.openedPages, Items{build_settings::kWebsite});
}

}  // namespace
}  // namespace orvane
