// What Enter, Esc, Space and Delete press in each window, and selecting in a list by typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FormDescriptions.h"
#include "app/FormKeys.h"
#include "app/ListTypeAhead.h"
#include "tests/support/ScriptedToolkit.h"

namespace orvane {
namespace {

// Writes each click and key press as one string, so a case can check with a single comparison that
// PressKey raised exactly one event, and which one. Load does nothing and QueryClose always allows
// closing, so only Click and KeyPress leave a trace.
class RecordingHandler : public FormHandler {
  public:
    void Load(Form&) override {}
    void Click(Form&, std::string_view control) override {
        events.push_back("click " + std::string(control));
    }
    bool QueryClose(Form&, CloseReason) override { return true; }
    void KeyPress(Form&, std::string_view control, FormKey) override {
        events.push_back("key on " + std::string(control));
    }
    std::vector<std::string> events;
};

// The cases show the rule. In the dialog, Enter on a text box clicks Command2 and Esc clicks
// Command1, even while Command2 has focus. Enter on a focused button clicks that button. In the
// main window Esc reaches the handler, and so do Enter and Delete on the list.
TEST(FormKeysTest, EnterAndEscPressTheFocusedOrTheWindowsButtonElseGoToTheHandler) {
    struct Case {
        const FormDescription& form;
        std::string_view focused;
        FormKey key;
        std::string event;
    };
    const Case cases[] = {
        {frmLoginDescription(), "txtuser", FormKey::Enter, "click Command2"},
        {frmLoginDescription(), "txtpass2", FormKey::Escape, "click Command1"},
        {frmLoginDescription(), "Command1", FormKey::Enter, "click Command1"},
        {frmLoginDescription(), "Command2", FormKey::Escape, "click Command1"},
        {frmLoginDescription(), "txtpass", FormKey::Space, "key on txtpass"},
        {frmMainDescription(), "cmdSave", FormKey::Enter, "click cmdSave"},
        {frmMainDescription(), "Picture1", FormKey::Enter, "click Picture1"},
        {frmMainDescription(), "Picture1", FormKey::Space, "click Picture1"},
        {frmMainDescription(), "lst", FormKey::Enter, "key on lst"},
        {frmMainDescription(), "lst", FormKey::Delete, "key on lst"},
        {frmMainDescription(), "cmdAdd", FormKey::Escape, "key on cmdAdd"},
        {frmMainDescription(), "", FormKey::Escape, "key on "},
    };
    for (const Case& c : cases) {
        // A fresh handler and form for each case, so events holds only this key's outcome.
        RecordingHandler handler;
        testing::ScriptedForm form(c.form);
        // An empty focused name stands for no focus. The key then goes to the handler with an
        // empty control name, as "key on " shows.
        PressKey(handler, form, c.form, c.focused, c.key);
        EXPECT_EQ(handler.events, std::vector<std::string>{c.event})
            << c.form.name << " " << c.focused << " " << static_cast<int>(c.key);
    }
}

// The cases show the rule. Typing "b" then "O" then "b" then "b" gives the prefixes "b", "bo",
// "bob" and "bobb", which pick rows 1 (Bert), 2, 2 and 3. One letter typed again searches past the
// current row and wraps from Bobby back to Bert. A pause of 2000 starts afresh, while 100 does
// not.
TEST(ListTypeAheadTest, LettersTypedTogetherPickTheFirstItemThatBeginsWithThem) {
    const std::vector<std::u16string> items = {u"anna", u"Bert", u"bob", u"Bobby", u"carl"};
    const auto item = [&items](int row) { return items[static_cast<std::size_t>(row)]; };
    struct Typed {
        char16_t character;
        std::int64_t at;
        int selects;
    };
    struct Case {
        const char* name;
        int current;
        std::vector<Typed> typed;
    };
    const Case cases[] = {
        {"a letter, case ignored", -1, {{u'b', 0, 1}}},
        {"letters together", -1, {{u'b', 0, 1}, {u'O', 100, 2}, {u'b', 200, 2}, {u'b', 300, 3}}},
        {"the same letter again steps on, round to the first",
         0,
         {{u'b', 0, 1}, {u'b', 100, 2}, {u'b', 200, 3}, {u'b', 300, 1}}},
        {"a pause starts afresh", -1, {{u'b', 0, 1}, {u'c', 2000, 4}}},
        {"no item: the selection stays", 2, {{u'z', 0, -1}, {u'b', 5000, 3}}},
        {"no match for more letters", -1, {{u'c', 0, 4}, {u'x', 10, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListTypeAhead typeAhead;
        int current = c.current;
        for (const Typed& t : c.typed) {
            const int row =
                typeAhead.Next(t.character, t.at, current, static_cast<int>(items.size()), item);
            EXPECT_EQ(row, t.selects) << static_cast<char>(t.character) << " at " << t.at;
            // Only a match moves the selection; -1 leaves current as it was.
            if (row >= 0) current = row;
        }
    }
    ListTypeAhead empty;
    // An empty list has no row to give.
    EXPECT_EQ(empty.Next(u'a', 0, -1, 0, item), -1);
}

}  // namespace
}  // namespace orvane
