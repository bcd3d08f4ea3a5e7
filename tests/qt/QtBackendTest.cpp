// The Qt backend's own promises: pixels from twips, keyboard order, label buddies, the list's
// order and selection reports, password masking, closing, modal windows and message boxes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCollator>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/FormDescription.h"
#include "app/qt/QtForm.h"
#include "app/qt/QtListOrder.h"
#include "app/qt/QtPictureBox.h"
#include "app/qt/QtToolkit.h"
#include "tests/qt/QtTestApplication.h"
#include "tests/support/ListTexts.h"
#include "tests/support/MistakenFormCalls.h"

namespace orvane {
namespace {

// Exercises the Qt backend through QtForm, QtToolkit and the list's collation helpers, building
// forms from the two FormDescriptions and checking widget state or the events a RecordingHandler
// logs. Tests that need a running event loop queue their checks with Soon before a blocking call
// such as RunMainForm, ShowModal or ShowMessage. Those checks then run inside that call's loop and
// end it by closing a window or pressing a button. A single QtTestApplication, registered here as
// a global gtest environment, is set up before any test runs.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::QtTestApplication("qt_backend_tests"));

// Records what reaches the handler; a test may act inside Load or Click.
class RecordingHandler : public FormHandler {
  public:
    // Logs the event before calling the hook, so a hook that opens a modal window or closes the
    // form still leaves "load" ahead of whatever that causes.
    void Load(Form& form) override {
        events.push_back("load");
        if (onLoad) onLoad(form);
    }
    // The control's name follows "click ", e.g. "click cmdAdd"; tests compare these strings
    // directly.
    void Click(Form& form, std::string_view control) override {
        events.push_back("click " + std::string(control));
        if (onClick) onClick(form, control);
    }
    bool QueryClose(Form&, CloseReason reason) override {
        // Maps the reason to one of three fixed strings; any reason other than UserCommand or
        // SessionEnding is logged as "query-close other".
        events.push_back(reason == CloseReason::UserCommand     ? "query-close user"
                         : reason == CloseReason::SessionEnding ? "query-close session"
                                                                : "query-close other");
        // The answer comes from allowClose, so a test flips that field to make the form refuse or
        // accept a user's close.
        return allowClose;
    }

    std::vector<std::string> events;
    // Left empty, Load and Click only log.
    std::function<void(Form&)> onLoad;
    std::function<void(Form&, std::string_view)> onClick;
    // Starts true, so forms close unless a test says otherwise.
    bool allowClose = true;
};

// Runs `action` once the event loop of whatever modal window opens next is running.
void Soon(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// Fixture whose one RecordingHandler is shared by every form a test makes with MakeForm, so events
// from several forms in one test land in the same list.
class QtBackendTest : public ::testing::Test {
  protected:
    // Builds a form for the fixture's handler at the given DPI, 96 by default, passing nullptr as
    // the third argument and an empty set of banner files; the banner test builds its form
    // directly to pass real ones.
    QtForm MakeForm(const FormDescription& description, qreal dpi = 96) {
        return QtForm(description, handler, nullptr, dpi, {});
    }
    template <class T>
    T* Find(QtForm& form, const char* name) {
        // qobject_cast yields nullptr when the named control is missing or is not a T, so a wrong
        // kind shows up as a null pointer rather than a bad cast.
        return qobject_cast<T*>(form.Control(name));
    }

    RecordingHandler handler;
};

TEST_F(QtBackendTest, ControlsSitAtTheirTwipsInPixelsInAFixedWindow) {
    struct Case {
        const FormDescription& form;
        const char* control;
        QRect pixels;
    };
    // Each rectangle is x, y, width, height in pixels at the default 96 DPI, where 15 twips make
    // one pixel (1440 twips per inch).
    const Case cases[] = {
        {frmMainDescription(), "Picture1", {8, 0, 257, 89}},
        {frmMainDescription(), "Label1", {8, 104, 185, 25}},
        {frmMainDescription(), "lst", {8, 128, 185, 199}},
        {frmMainDescription(), "cmdSave", {200, 128, 65, 25}},
        {frmMainDescription(), "Command1", {200, 304, 65, 25}},
        {frmMainDescription(), "cmdDelete", {136, 336, 57, 25}},
        {frmLoginDescription(), "Label3", {8, 56, 105, 17}},
        {frmLoginDescription(), "txtpass2", {102, 56, 115, 19}},
        {frmLoginDescription(), "Command2", {232, 48, 89, 25}},
    };
    // A fresh form per case, so each geometry comes from a form built from scratch.
    for (const Case& c : cases) {
        QtForm form = MakeForm(c.form);
        EXPECT_EQ(form.Control(c.control)->geometry(), c.pixels) << c.control;
    }

    QtForm main = MakeForm(frmMainDescription());
    EXPECT_EQ(main.Window()->size(), QSize(273, 372));
    // Equal minimum and maximum sizes leave the user nothing to resize.
    EXPECT_EQ(main.Window()->minimumSize(), main.Window()->maximumSize()) << "not resizable";
    QtForm dialog = MakeForm(frmLoginDescription(), 144);
    // At 144 DPI a twip is 0.1 pixel, giving 496.5 x 124.5, which is expected as 497 x 125.
    EXPECT_EQ(dialog.Window()->size(), QSize(497, 125)) << "4965 x 1245 twips at 144 DPI";
    EXPECT_EQ(dialog.Window()->windowTitle(), "Orvane - Add/Modify Account");

    // The window keeps its close button but, with CustomizeWindowHint set, has no minimize or
    // maximize buttons.
    const Qt::WindowFlags flags = main.Window()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// Raises the application font to 14 points so the form must shrink it; FitFont has to bring the
// window's font below 14 points.
TEST_F(QtBackendTest, EveryCaptionFitsItsControlEvenWithALargeDesktopFont) {
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSize(14);
    QApplication::setFont(large);
    for (const FormDescription* description : {&frmMainDescription(), &frmLoginDescription()}) {
        QtForm form = MakeForm(*description);
        form.FitFont();  // as showing it does
        EXPECT_LT(form.Window()->font().pointSizeF(), 14);
        for (const QPushButton* button : form.Window()->findChildren<QPushButton*>()) {
            // Measured as it shows: the access key's marker is an underline.
            const QString shown = QString(button->text()).remove(QLatin1Char('&'));
            // Each button needs eight pixels beyond the width of its caption.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(shown) + 8, button->width())
                << button->text().toStdString();
        }
        for (const QLabel* label : form.Window()->findChildren<QLabel*>()) {
            // A box on the label's own row covers what runs past its left edge.
            const QWidget* box = label->buddy();
            // Example from the login form: Label3 starts at x 8 with width 105, and its buddy
            // txtpass2 starts at x 102 at y 56, above the label's bottom at 72, so the room is 102
            // - 8 = 94 pixels, not 105.
            const int room = box != nullptr && box->y() < label->geometry().bottom()
                                 ? box->x() - label->x()
                                 : label->width();
            // Two pixels to spare on each side, both of them after a left-aligned caption.
            const QString shown = QString(label->text()).remove(QLatin1Char('&'));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shown) + 4, room)
                << label->text().toStdString();
        }
    }
    // Restores the desktop font so later tests measure with it; failed EXPECTs do not return
    // early, so this line is always reached.
    QApplication::setFont(desktop);
}

TEST_F(QtBackendTest, KeyboardOrderFollowsTheTabIndexAndSkipsLabels) {
    struct Case {
        const FormDescription& form;
        std::vector<std::string> order;
    };
    // Expected names in Tab order; labels are absent because they take no focus.
    for (const Case& c : {Case{frmMainDescription(),
                               {"Picture1", "lst", "cmdAdd", "cmdModify", "cmdDelete", "cmdSave",
                                "cmdCancel", "Command1"}},
                          Case{frmLoginDescription(),
                               {"txtuser", "txtpass", "txtpass2", "Command1", "Command2"}}}) {
        QtForm form = MakeForm(c.form);
        std::vector<std::string> order;
        QWidget* widget = form.Window();
        // Walks the focus chain from the window, keeping only widgets whose policy includes Tab
        // focus, until it returns to the window; the cap of 20 ends the walk even if it never
        // does.
        do {
            widget = widget->nextInFocusChain();
            if (widget->focusPolicy() & Qt::TabFocus)
                order.push_back(widget->objectName().toStdString());
        } while (widget != form.Window() && order.size() < 20);
        EXPECT_EQ(order, c.order);
    }
}

// The banner leads the keyboard order, but the list, where the work starts, takes the focus.
TEST_F(QtBackendTest, TheFirstBoxInKeyboardOrderHasTheFocusWhenTheWindowOpens) {
    QtToolkit toolkit;
    QString focused;
    // The check is queued from Load, so it runs only once RunMainForm has shown the window and its
    // event loop is running.
    handler.onLoad = [&](Form& form) {
        QWidget* window = static_cast<QtForm&>(form).Window();
        Soon([&focused, window] {
            // Waits until the window is active, so QApplication::focusWidget reports this window's
            // focus.
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            if (QWidget* widget = QApplication::focusWidget()) focused = widget->objectName();
            // Closing the window ends RunMainForm, after which the test reads focused.
            window->close();
        });
    };
    toolkit.RunMainForm(frmMainDescription(), handler);
    EXPECT_EQ(focused, "lst");
}

TEST_F(QtBackendTest, EachLabelNamesTheBoxAfterIt) {
    QtForm dialog = MakeForm(frmLoginDescription());
    // Each row holds a label, the box it must name, and the accessible name expected on that box.
    const char* pairs[][3] = {{"Label1", "txtuser", "Login"},
                              {"Label2", "txtpass", "Password"},
                              {"Label3", "txtpass2", "Retype Password"}};
    for (const auto& [label, box, name] : pairs) {
        EXPECT_EQ(Find<QLabel>(dialog, label)->buddy(), dialog.Control(box)) << label;
        EXPECT_EQ(dialog.Control(box)->accessibleName(), name);
        // The label itself takes no focus, so Tab passes over it.
        EXPECT_EQ(dialog.Control(label)->focusPolicy(), Qt::NoFocus);
    }
    QtForm main = MakeForm(frmMainDescription());
    EXPECT_EQ(Find<QLabel>(main, "Label1")->buddy(), main.Control("lst"));
    EXPECT_EQ(main.Control("lst")->accessibleName(), "Following accounts are stored");
}

// The reference the list's sort is checked against: where `item` goes in `sorted`, an ordered
// list, when items are added one by one, after every item that sorts before it or equal to it.
qsizetype SortedInsertPosition(const ListCollator& collator, const QStringList& sorted,
                               const QString& item) {
    // upper_bound with a strict less-than puts item after every element comparing equal, so equal
    // items keep their arrival order; e.g. with "Bob" already present and case ignored, "bob"
    // lands after it.
    const auto at = std::upper_bound(
        sorted.begin(), sorted.end(), item,
        [&collator](const QString& a, const QString& b) { return collator.Compare(a, b) < 0; });
    // Ranges from 0 to sorted.size(); an empty list gives 0.
    return at - sorted.begin();
}

TEST(ListOrder, WithoutALanguageAccentsSortBesideTheirLettersAndCaseIsIgnored) {
    // The C locale is mapped to a real language for sorting, while a real locale such as German is
    // kept as it is.
    EXPECT_NE(ListCollationLocale(QLocale::c()).language(), QLocale::C);
    EXPECT_EQ(ListCollationLocale(QLocale(QLocale::German, QLocale::Germany)).language(),
              QLocale::German);

    const ListCollator collator(ListCollationLocale(QLocale::c()));
    QStringList sorted;
    for (const char* item : {"zebra", "éclair", "Cherry", "apple", "eclair", "Bob", "bob"}) {
        const QString text = QString::fromUtf8(item);
        // Inserting one at a time with the reference yields the expected order.
        sorted.insert(SortedInsertPosition(collator, sorted, text), text);
    }
    // "éclair" arrives before "eclair" yet ends up after it, so accents break ties after the
    // letters; "Bob" and "bob" tie and stay in arrival order.
    EXPECT_EQ(sorted, (QStringList{"apple", "Bob", "bob", "Cherry", "eclair",
                                   QString::fromUtf8("éclair"), "zebra"}))
        << "equal items keep the order they came in";
}

// Words of many alphabets, and languages whose alphabets differ from English.
const QStringList kManyAlphabets{"zebra",  "éclair", "Cherry", "chata", "cizí",   "hrad", "apple",
                                 "eclair", "Bob",    "bob",    "BOB",   "b0b",    "b_b",  "b.b",
                                 "b-b",    "b b",    "ß",      "ss",    "Æon",    "aeon", "Zürich",
                                 "zurich", "Åsa",    "Ösel",   "aa",    "Aarhus", "ab",   "10",
                                 "9",      "ıi",     "Iİ",     "yak",   "ilk",    "jam",  "Ǆ",
                                 "dž",     "Ωmega",  "ωmega",  "Жук",   "жук",    "東京", "가나"};

// Locales for the cross-language tests; the first is the language ListCollationLocale picks for
// the C locale.
std::vector<QLocale> ManyLanguages() {
    return {ListCollationLocale(QLocale::c()), QLocale(QLocale::German),
            QLocale(QLocale::Swedish),         QLocale(QLocale::Danish),
            QLocale(QLocale::Czech),           QLocale(QLocale::Lithuanian),
            QLocale(QLocale::Turkish),         QLocale(QLocale::Japanese)};
}

TEST(ListOrder, SortingAllAtOnceGivesTheOrderOfSortingInOneByOne) {
    // Letter case, accents, digits, punctuation and ties, many times over in a shuffled order.
    const QStringList words{"zebra", "éclair", "Cherry", "apple", "eclair", "Bob", "bob",
                            "BOB",   "b0b",    "b_b",    "b.b",   "ß",      "ss",  "Æon",
                            "aeon",  "Zürich", "zurich", "10",    "9",      "a b", "ab"};
    // A fixed seed makes the shuffled input the same on every run.
    std::mt19937 random(7);
    const auto anyWord = [&random, &words] {
        // Picks one of the 21 words by taking the random number modulo their count.
        return words[static_cast<qsizetype>(random() % static_cast<unsigned>(words.size()))];
    };
    QStringList items;
    // The same, each behind one long shared beginning, so that items differ only well past it,
    // near it, or not at all.
    QStringList sharingALongBeginning;
    for (int i = 0; i < 4000; ++i) {
        // A trailing digit 0, 1 or 2 makes many items exact duplicates and others differ only in
        // their last character.
        items.append(anyWord() + QString::number(random() % 3));
        // About half the items carry the extra "Xavier." segment, so some differ right after the
        // shared prefix and others only much later.
        sharingALongBeginning.append(QStringLiteral("Skype.User.") +
                                     (random() % 2 != 0 ? QStringLiteral("Xavier.") : QString()) +
                                     anyWord() + QString::number(random() % 3));
    }
    struct Case {
        QLocale locale;
        QStringList list;
    };
    // Twelve cases: both 4000-item lists under each of two locales, then kManyAlphabets under each
    // of the eight languages.
    std::vector<Case> cases;
    for (const QLocale& locale : {ListCollationLocale(QLocale::c()), QLocale(QLocale::German)}) {
        cases.push_back({locale, items});
        cases.push_back({locale, sharingALongBeginning});
    }
    for (const QLocale& locale : ManyLanguages()) cases.push_back({locale, kManyAlphabets});
    for (const Case& c : cases) {
        // The trace names the locale and the list's first item, which tells the two long lists
        // apart.
        SCOPED_TRACE(c.locale.name().toStdString() + ", " + c.list.front().toStdString() + "...");
        const ListCollator collator(c.locale);
        QStringList oneByOne;
        for (const QString& item : c.list) {
            // The reference order uses the same collator, so what is checked is SortedForList's
            // ordering and its handling of ties.
            oneByOne.insert(SortedInsertPosition(collator, oneByOne, item), item);
        }
        std::vector<std::u16string> texts;
        for (const QString& item : c.list) texts.push_back(item.toStdU16String());
        QStringList sorted;
        // SortedForList yields indices into the given texts in sorted order; mapped back, they
        // must reproduce the one-by-one list, ties in arrival order included.
        for (const std::size_t entry : SortedForList(collator, test::ListTexts(texts))) {
            sorted.append(c.list[static_cast<qsizetype>(entry)]);
        }
        EXPECT_EQ(sorted, oneByOne);
    }
}

// The list has always sorted with Qt's case-insensitive QCollator; ours must agree with it on
// every pair, across languages whose alphabets differ from English.
TEST(ListOrder, SortsAsQtsCaseInsensitiveCollatorDoes) {
    for (const QLocale& locale : ManyLanguages()) {
        SCOPED_TRACE(locale.name().toStdString());
        QCollator qt(locale);
        qt.setCaseSensitivity(Qt::CaseInsensitive);
        const ListCollator ours(locale);
        for (const QString& a : kManyAlphabets) {
            for (const QString& b : kManyAlphabets) {
                // Only the sign of each result is compared, since the test is about order, not
                // magnitude.
                const int expected = qt.compare(a, b);
                const int actual = ours.Compare(a, b);
                // (x > 0) - (x < 0) reduces each result to -1, 0 or 1.
                EXPECT_EQ((expected > 0) - (expected < 0), (actual > 0) - (actual < 0))
                    << a.toStdString() << " against " << b.toStdString();
            }
        }
    }
}

TEST_F(QtBackendTest, TheListKeepsItsItemsSortedAndReportsOnlyTheUsersSelections) {
    QtForm form = MakeForm(frmMainDescription());
    // An empty entry is a deleted account's, which the list leaves out.
    const test::ListTexts texts{u"zebra", u"éclair", u"", u"Cherry", u"apple", u"eclair"};
    // Six texts give five rows, the empty one left out, shown in case-insensitive order.
    form.ListShow("lst", texts);
    std::vector<std::u16string> items;
    const int count = Find<QListView>(form, "lst")->model()->rowCount();
    // ListItem reads by displayed row, so this loop returns the shown order.
    for (int i = 0; i < count; ++i) items.push_back(form.ListItem("lst", i));
    EXPECT_EQ(items,
              (std::vector<std::u16string>{u"apple", u"Cherry", u"eclair", u"éclair", u"zebra"}));

    form.Window()->show();
    // Selecting from code must raise no click; selecting -1 clears the selection.
    form.ListSelect("lst", 2);
    EXPECT_EQ(form.ListSelectedIndex("lst"), 2);
    form.ListSelect("lst", -1);
    EXPECT_EQ(form.ListSelectedIndex("lst"), -1);
    // Cleared and refilled with "b", "a", which are shown as "a", "b".
    form.ListClear("lst");
    const test::ListTexts two{u"b", u"a"};
    form.ListShow("lst", two);
    EXPECT_TRUE(handler.events.empty()) << "changes made by code are no clicks";

    auto* list = Find<QListView>(form, "lst");
    // Clicks displayed row 1, "b", which was passed at position 0; ListSelectedIndex then reports
    // 1, so indices are displayed rows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(handler.events, std::vector<std::string>{"click lst"});
    EXPECT_EQ(form.ListSelectedIndex("lst"), 1);
    // Moving the selection with the arrow key counts as the user's choice and is reported as
    // another click.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(handler.events, (std::vector<std::string>{"click lst", "click lst"}));
    EXPECT_EQ(form.ListSelectedIndex("lst"), 0);
}

TEST_F(QtBackendTest, AScreenReaderFindsTheListsItemsByTextAndNoneEditable) {
    QtForm form = MakeForm(frmMainDescription());
    const test::ListTexts texts{u"bob", u"Alice"};
    form.ListShow("lst", texts);
    form.Window()->show();
    // Displayed row 1 is "bob", since "Alice" sorts before it.
    form.ListSelect("lst", 1);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form.Control("lst"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Following accounts are stored");
    ASSERT_EQ(list->childCount(), 2);
    // Children come in displayed order, "Alice" before "bob" with case ignored, and only "bob" is
    // selected.
    const std::vector<std::pair<QString, bool>> expected = {{"Alice", false}, {"bob", true}};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(bool(item->state().selected), expected[static_cast<std::size_t>(i)].second);
        EXPECT_FALSE(item->state().editable);
        EXPECT_TRUE(item->state().selectable);
    }
}

TEST_F(QtBackendTest, CallsNamingNoControlOrOneOfAnotherKindAreIgnored) {
    QtForm form = MakeForm(frmMainDescription());
    // Whatever calls the helper makes must raise no handler event.
    test::ExpectMistakenCallsIgnored(form);
    EXPECT_EQ(handler.events, std::vector<std::string>{});
}

TEST_F(QtBackendTest, PasswordBoxesShowStarsAndTakeNoInputMethod) {
    QtForm dialog = MakeForm(frmLoginDescription());
    for (const char* name : {"txtpass", "txtpass2"}) {
        auto* box = Find<QLineEdit>(dialog, name);
        // Five characters, the space included, show as five stars while Text still returns them
        // unmasked.
        dialog.SetText(name, u"pa ss");
        EXPECT_EQ(box->displayText(), "*****") << name;
        EXPECT_EQ(dialog.Text(name), u"pa ss");
        EXPECT_FALSE(box->testAttribute(Qt::WA_InputMethodEnabled));
        EXPECT_TRUE(box->inputMethodHints().testFlag(Qt::ImhHiddenText));
    }
    auto* login = Find<QLineEdit>(dialog, "txtuser");
    // 40000 characters exceed QLineEdit's default maxLength of 32767, so seeing all of them shows
    // the login box has no such limit.
    const std::u16string longLogin(40000, u'x');
    dialog.SetText("txtuser", longLogin);
    EXPECT_EQ(login->displayText().size(), 40000) << "no length limit, not masked";
}

// Enter presses the focused button, else the default one (drawn as such); Esc the cancel button.
TEST_F(QtBackendTest, EnterAndEscPressTheDialogsButtons) {
    QtForm dialog = MakeForm(frmLoginDescription());
    dialog.Window()->show();
    // Command2 is the default button and Command1 is not.
    EXPECT_TRUE(Find<QPushButton>(dialog, "Command2")->isDefault());
    EXPECT_FALSE(Find<QPushButton>(dialog, "Command1")->isDefault());
    struct Case {
        const char* control;
        Qt::Key key;
        const char* pressed;
    };
    // Return or Enter in a text box presses the default Command2; Esc presses Command1 from any
    // control; Return on a focused button presses that button, even when it is not the default.
    const Case cases[] = {
        {"txtuser", Qt::Key_Return, "click Command2"},
        {"txtpass2", Qt::Key_Enter, "click Command2"},
        {"txtpass", Qt::Key_Escape, "click Command1"},
        {"Command1", Qt::Key_Return, "click Command1"},
        {"Command2", Qt::Key_Escape, "click Command1"},
        {"Command2", Qt::Key_Return, "click Command2"},
    };
    for (const Case& c : cases) {
        handler.events.clear();
        // Focus is set first because the button Return presses depends on where the focus is.
        dialog.Control(c.control)->setFocus();
        QTest::keyClick(dialog.Control(c.control), c.key);
        EXPECT_EQ(handler.events, std::vector<std::string>{c.pressed}) << c.control;
    }
}

TEST_F(QtBackendTest, TheUsersCloseIsAskedAboutAndCloseFromAHandlerWaitsForItToReturn) {
    QtForm form = MakeForm(frmLoginDescription());
    form.Window()->show();
    // A refused close leaves the window visible; the next close is allowed and marks the form
    // closed. Both arrive with the reason UserCommand.
    handler.allowClose = false;
    form.Window()->close();
    EXPECT_TRUE(form.Window()->isVisible()) << "refused";
    handler.allowClose = true;
    form.Window()->close();
    EXPECT_TRUE(form.IsClosed());
    EXPECT_EQ(handler.events, (std::vector<std::string>{"query-close user", "query-close user"}));

    handler.events.clear();
    QtForm dialog = MakeForm(frmLoginDescription());
    dialog.Window()->show();
    bool openDuringHandler = false;
    // Close from a handler takes effect only after it returns: the window is still visible inside
    // the handler, hidden afterwards, and QueryClose is not asked.
    handler.onClick = [&](Form& f, std::string_view) {
        f.Close();
        openDuringHandler = dialog.Window()->isVisible();
    };
    QTest::mouseClick(dialog.Control("Command1"), Qt::LeftButton);
    EXPECT_TRUE(openDuringHandler);
    EXPECT_TRUE(dialog.IsClosed());
    EXPECT_FALSE(dialog.Window()->isVisible());
    EXPECT_EQ(handler.events, std::vector<std::string>{"click Command1"}) << "nothing asked";
}

TEST_F(QtBackendTest, AModalWindowIsOwnedCentredAndReturnsWhenClosed) {
    QtToolkit toolkit;
    RecordingHandler dialogHandler;
    QPointer<QWidget> dialogWindow;
    bool shownDuringLoad = true;
    // The dialog's Load records its window and whether it already shows, then queues checks that
    // run inside ShowModal's event loop.
    dialogHandler.onLoad = [&](Form& dialog) {
        dialogWindow = static_cast<QtForm&>(dialog).Window();
        shownDuringLoad = dialogWindow->isVisible();
        Soon([&] {
            EXPECT_EQ(QApplication::activeModalWidget(), dialogWindow.data());
            EXPECT_EQ(dialogWindow->windowModality(), Qt::ApplicationModal);
            // parentWidget is the owner's window; the two frames' centres may differ by at most 2
            // pixels in total, which leaves room for rounding.
            const QRect owner = dialogWindow->parentWidget()->frameGeometry();
            EXPECT_LE((dialogWindow->frameGeometry().center() - owner.center()).manhattanLength(),
                      2);
            // Pressing Command2 runs dialogHandler.onClick, which closes the dialog and lets
            // ShowModal return.
            QTest::mouseClick(dialogWindow->findChild<QWidget*>("Command2"), Qt::LeftButton);
        });
    };
    dialogHandler.onClick = [](Form& dialog, std::string_view) { dialog.Close(); };

    bool returned = false;
    // Main's Load queues a move to (300, 200), so centring is measured against a moved owner, then
    // a click on cmdAdd that opens the dialog.
    handler.onLoad = [&](Form& main) {
        QWidget* mainWindow = static_cast<QtForm&>(main).Window();
        Soon([mainWindow] {
            mainWindow->move(300, 200);
            QTest::mouseClick(mainWindow->findChild<QWidget*>("cmdAdd"), Qt::LeftButton);
        });
    };
    // Runs inside the cmdAdd click, where ShowModal blocks until the dialog closes; a null
    // QPointer afterwards means the dialog's window was destroyed, and closing main then ends
    // RunMainForm.
    handler.onClick = [&](Form& main, std::string_view) {
        toolkit.ShowModal(frmLoginDescription(), dialogHandler, main);
        returned = true;
        EXPECT_TRUE(dialogWindow.isNull()) << "the dialog is gone once ShowModal returns";
        main.Close();
    };
    toolkit.RunMainForm(frmMainDescription(), handler);
    // The dialog was not yet visible while its Load ran.
    EXPECT_FALSE(shownDuringLoad) << "Load runs before the window shows";
    EXPECT_TRUE(returned);
    EXPECT_EQ(dialogHandler.events, (std::vector<std::string>{"load", "click Command2"}));
}

TEST_F(QtBackendTest, ACloseDuringLoadShowsNothing) {
    QtToolkit toolkit;
    RecordingHandler dialogHandler;
    // Closing during Load makes ShowModal return without showing the dialog, so no queued action
    // is needed to end it.
    dialogHandler.onLoad = [](Form& dialog) { dialog.Close(); };
    QtForm owner = MakeForm(frmMainDescription());
    toolkit.ShowModal(frmLoginDescription(), dialogHandler, owner);
    // A close from code asks no question, so only "load" is logged.
    EXPECT_EQ(dialogHandler.events, std::vector<std::string>{"load"});
}

TEST_F(QtBackendTest, TheSessionEndingTellsEveryOpenWindowTopmostFirst) {
    // Runs once with the main form accepting the session's end and once with it refusing.
    for (const bool mainAllows : {true, false}) {
        SCOPED_TRACE(mainAllows);
        QtToolkit toolkit;
        RecordingHandler main;
        RecordingHandler dialog;
        main.allowClose = mainAllows;
        // Starts true, so the refusing pass passes only if CloseForSessionEnd actually returns
        // false.
        bool allClosed = true;
        main.onLoad = [](Form& form) {
            QWidget* window = static_cast<QtForm&>(form).Window();
            Soon([window] {
                QTest::mouseClick(window->findChild<QWidget*>("cmdAdd"), Qt::LeftButton);
            });
        };
        // Runs inside the cmdAdd click; ShowModal returns once the session end has closed the
        // dialog.
        main.onClick = [&](Form& form, std::string_view) {
            toolkit.ShowModal(frmLoginDescription(), dialog, form);
            if (!mainAllows) form.Close();  // kept open by its handler: end the test
        };
        // Queued from the dialog's Load, so CloseForSessionEnd runs while both windows are open
        // with the dialog on top; the dialog's handler allows the close.
        dialog.onLoad = [&](Form&) { Soon([&] { allClosed = toolkit.CloseForSessionEnd(); }); };
        toolkit.RunMainForm(frmMainDescription(), main);

        // CloseForSessionEnd returns true only when the main form agreed, and each handler is
        // asked once with the session reason.
        EXPECT_EQ(allClosed, mainAllows);
        EXPECT_EQ(dialog.events, (std::vector<std::string>{"load", "query-close session"}));
        EXPECT_EQ(main.events,
                  (std::vector<std::string>{"load", "click cmdAdd", "query-close session"}));
    }
}

TEST_F(QtBackendTest, MessageBoxesShowTheirIconTitleButtonsAndPlainText) {
    QtToolkit toolkit;
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
        QMessageBox::StandardButton press;
        MessageAnswer answer;
        QMessageBox::StandardButton shownDefault;
    };
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButtons yesNoCancel = yesNo | QMessageBox::Cancel;
    // Each row gives the toolkit's icon and buttons, what Qt must show, the button pressed, the
    // answer expected and the default button; YesNo defaults to Yes, YesNoDefaultNo to No,
    // YesNoCancelDefaultCancel to Cancel.
    const Case cases[] = {
        {MessageIcon::Information, MessageButtons::Ok, QMessageBox::Information, QMessageBox::Ok,
         QMessageBox::Ok, MessageAnswer::Ok, QMessageBox::Ok},
        {MessageIcon::Warning, MessageButtons::Ok, QMessageBox::Warning, QMessageBox::Ok,
         QMessageBox::Ok, MessageAnswer::Ok, QMessageBox::Ok},
        {MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Question, yesNo,
         QMessageBox::Yes, MessageAnswer::Yes, QMessageBox::Yes},
        {MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Question, yesNo,
         QMessageBox::No, MessageAnswer::No, QMessageBox::Yes},
        {MessageIcon::Question, MessageButtons::YesNoDefaultNo, QMessageBox::Question, yesNo,
         QMessageBox::Yes, MessageAnswer::Yes, QMessageBox::No},
        {MessageIcon::Question, MessageButtons::YesNoDefaultNo, QMessageBox::Question, yesNo,
         QMessageBox::No, MessageAnswer::No, QMessageBox::No},
        {MessageIcon::Question, MessageButtons::YesNoCancelDefaultCancel, QMessageBox::Question,
         yesNoCancel, QMessageBox::Yes, MessageAnswer::Yes, QMessageBox::Cancel},
        {MessageIcon::Question, MessageButtons::YesNoCancelDefaultCancel, QMessageBox::Question,
         yesNoCancel, QMessageBox::No, MessageAnswer::No, QMessageBox::Cancel},
        {MessageIcon::Question, MessageButtons::YesNoCancelDefaultCancel, QMessageBox::Question,
         yesNoCancel, QMessageBox::Cancel, MessageAnswer::Cancel, QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.press));
        // Queued before ShowMessage blocks, so it runs inside the message box's event loop; c
        // lives for the whole iteration.
        Soon([&c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), c.shownIcon);
            EXPECT_EQ(box->windowTitle(), "Orvane_Config");
            EXPECT_EQ(box->text(), "Account <b>x</b> already saved.");
            // The text holds markup-like "<b>" that must show literally.
            EXPECT_EQ(box->textFormat(), Qt::PlainText) << "what the user typed is no markup";
            EXPECT_EQ(box->standardButtons(), c.shownButtons);
            EXPECT_EQ(box->defaultButton(), box->button(c.shownDefault));
            // Clicking a button ends the box, and ShowMessage returns the matching answer.
            QTest::mouseClick(box->button(c.press), Qt::LeftButton);
        });
        EXPECT_EQ(toolkit.ShowMessage(u"Account <b>x</b> already saved.", c.icon, c.buttons,
                                      u"Orvane_Config"),
                  c.answer);
    }
}

TEST_F(QtBackendTest, EscAnswersAnOkBoxButNotAYesNoBox) {
    QtToolkit toolkit;
    bool stayedOpen = false;
    // Esc on a Yes/No box leaves it open; the action then presses No itself so ShowMessage can
    // return.
    Soon([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box->defaultButton(), Qt::Key_Escape);
        stayedOpen = QApplication::activeModalWidget() == box;
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_EQ(toolkit.ShowMessage(u"Save Settings?", MessageIcon::Question, MessageButtons::YesNo,
                                  u"Orvane_Config"),
              MessageAnswer::No);
    EXPECT_TRUE(stayedOpen);

    // On an Ok-only box, Esc answers Ok.
    Soon([] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box->defaultButton(), Qt::Key_Escape);
    });
    EXPECT_EQ(toolkit.ShowMessage(u"Notice", MessageIcon::Information, MessageButtons::Ok,
                                  u"Orvane_Config"),
              MessageAnswer::Ok);

    // Where the box has Cancel, Esc is Cancel: it changes nothing.
    Soon([] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box->defaultButton(), Qt::Key_Escape);
    });
    EXPECT_EQ(toolkit.ShowMessage(u"Keep?", MessageIcon::Question,
                                  MessageButtons::YesNoCancelDefaultCancel, u"Orvane_Config"),
              MessageAnswer::Cancel);
}

TEST_F(QtBackendTest, ADeferredIconHoldsEveryFileWhicheverThreadReadsThem) {
    // %1 is replaced by each size, e.g. ":/orvane/orvane-16.png".
    const QString pattern = QStringLiteral(":/orvane/orvane-%1.png");
    const QList<int> sizes{16, 32, 256};
    // Both reading modes must give the same icon.
    for (const ArtReading reading : {ArtReading::WhenFirstAsked, ArtReading::OnASecondThread}) {
        SCOPED_TRACE(static_cast<int>(reading));
        const QIcon icon = DeferredIcon(pattern, sizes, reading);
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {256, 256}}));
        for (const int size : sizes) {
            // The reference file is also passed through QPixmap, so both sides undergo the same
            // conversion before the images are compared.
            const QImage file(pattern.arg(size));
            EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0).toImage(),
                      QPixmap::fromImage(file).toImage());
        }
    }
    // A file that is missing is left out, on either thread.
    for (const ArtReading reading : {ArtReading::WhenFirstAsked, ArtReading::OnASecondThread}) {
        // With no file for size 17, only 16 remains.
        const QIcon icon = DeferredIcon(pattern, {16, 17}, reading);
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}}));
    }
}

TEST_F(QtBackendTest, TheBannerShowsFromItsTopLeftClippedAndReportsClicks) {
    const QtToolkit toolkit;  // sets the program's icon, whose files are read when first asked for
    // Building the toolkit set the application's icon, which is checked at seven sizes from 16 to
    // 256.
    const QIcon icon = QApplication::windowIcon();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage file(QStringLiteral(":/orvane/orvane-%1.png").arg(size));
        EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0).toImage(),
                  QPixmap::fromImage(file).toImage());
    }

    // As the toolkit gives them: read from the files when first drawn.
    const BannerFiles pictures = ProgramBannerFiles();
    const QImage source(QStringLiteral(":/orvane/banner.bmp"));
    ASSERT_EQ(source.size(), QSize(260, 96));
    // Given 192 as its second argument, the box chooses a 520 x 192 picture, twice the source's
    // 260 x 96 in each direction.
    EXPECT_EQ(QtPictureBox(
                  pictures, 192, [] {}, nullptr)
                  .ChosenPicture()
                  .size(),
              QSize(520, 192));
    // Built directly rather than through MakeForm so it can take the banner files.
    QtForm form(frmMainDescription(), handler, nullptr, 96, pictures);
    form.Window()->show();
    QWidget* picture = form.Control("Picture1");
    const QImage shown = picture->grab().toImage();
    // The 257 x 89 box is smaller than the 260 x 96 source, so the banner is cut at its right and
    // bottom.
    ASSERT_EQ(shown.size(), QSize(257, 89)) << "the box clips the banner";
    // Top-left, middle and bottom-right pixels match the source at the same coordinates, so the
    // banner is drawn unscaled from its top-left corner.
    for (const QPoint point : {QPoint(0, 0), QPoint(128, 44), QPoint(256, 88)}) {
        EXPECT_EQ(shown.pixel(point), source.pixel(point)) << point.x() << "," << point.y();
    }
    // A click on the picture reaches the handler just as a button's does.
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(handler.events, std::vector<std::string>{"click Picture1"});
}

}  // namespace
}  // namespace orvane
