// What both toolkits take from the windows' data: the box each label names, the access keys,
// the names a screen reader reads and the keyboard order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "app/FormDescription.h"
#include "tests/app/ControlNamed.h"

namespace orvane {
namespace {

using test::ControlNamed;

TEST(FormDescriptionTest, EachLabelNamesTheBoxBesideIt) {
    struct Case {
        const FormDescription& form;
        std::string_view label, box;
    };
    const Case cases[] = {
        {frmMainDescription(), "Label1", "lst"},
        {frmLoginDescription(), "Label1", "txtuser"},
        {frmLoginDescription(), "Label2", "txtpass"},
        {frmLoginDescription(), "Label3", "txtpass2"},
    };
    for (const Case& c : cases) {
        const ControlDescription* named = BoxNamedBy(c.form, ControlNamed(c.form, c.label));
        ASSERT_NE(named, nullptr) << c.label;
        EXPECT_EQ(named->name, c.box);
    }
    EXPECT_EQ(BoxNamedBy(frmMainDescription(), ControlNamed(frmMainDescription(), "cmdSave")),
              nullptr);
}

TEST(FormDescriptionTest, ACaptionShowsWithoutItsMarkerAndNamesItsKey) {
    struct Case {
        std::u16string_view caption, shown;
        char16_t key;
    };
    const Case cases[] = {
        {u"&Add", u"Add", u'A'},
        {u"USB &export", u"USB export", u'E'},
        {u"Fish && &Chips", u"Fish & Chips", u'C'},
        {u"a&&b", u"a&b", 0},
        {u"ends with &", u"ends with &", 0},
        {u"OK", u"OK", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisibleCaption(c.caption), c.shown);
        EXPECT_EQ(AccessKey(c.caption), c.key);
    }
    EXPECT_EQ(BoxName(u"&Retype Password: "), u"Retype Password");
}

// Every button and every label has an access key, but the dialog's OK and Cancel, which are its
// Enter and Esc; no two controls that take focus share one (a box has its label's).
TEST(FormDescriptionTest, AccessKeysAreUniqueInEachWindow) {
    for (const FormDescription* form : {&frmMainDescription(), &frmLoginDescription()}) {
        std::set<char16_t> keys;
        for (const ControlDescription& control : form->controls) {
            SCOPED_TRACE(std::string(control.name));
            const char16_t key = AccessKeyOf(*form, control);
            const bool enterOrEsc =
                control.name == form->defaultButton || control.name == form->cancelButton;
            if (control.kind == ControlKind::PushButton || control.kind == ControlKind::Label) {
                EXPECT_EQ(key != 0, !enterOrEsc);
            }
            if (control.kind == ControlKind::Label || key == 0) continue;
            EXPECT_TRUE(keys.insert(key).second) << "used twice";
        }
    }
}

TEST(FormDescriptionTest, EveryControlThatTakesFocusHasAName) {
    struct Case {
        const FormDescription& form;
        std::string_view control;
        std::u16string_view name;
    };
    const Case cases[] = {
        {frmMainDescription(), "lst", u"Following accounts are stored"},
        {frmMainDescription(), "Picture1", u"Orvane website"},
        {frmMainDescription(), "Command1", u"USB Export"},
        {frmLoginDescription(), "txtpass2", u"Retype Password"},
        {frmLoginDescription(), "Command2", u"OK"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccessibleName(c.form, ControlNamed(c.form, c.control)), c.name) << c.control;
    }
    for (const FormDescription* form : {&frmMainDescription(), &frmLoginDescription()}) {
        for (const ControlDescription& control : form->controls) {
            EXPECT_FALSE(AccessibleName(*form, control).empty()) << control.name;
        }
    }
}

// The keyboard order follows the visual order: a control above another in the same column comes
// first, and of two side by side the left one.
TEST(FormDescriptionTest, TheKeyboardOrderFollowsTheVisualOrder) {
    for (const FormDescription* form : {&frmMainDescription(), &frmLoginDescription()}) {
        for (const ControlDescription& a : form->controls) {
            for (const ControlDescription& b : form->controls) {
                const bool columnsMeet = a.left < b.left + b.width && b.left < a.left + a.width;
                const bool rowsMeet = a.top < b.top + b.height && b.top < a.top + a.height;
                const bool above = columnsMeet && a.top + a.height <= b.top;
                const bool leftOf = rowsMeet && a.left + a.width <= b.left;
                if (above || leftOf) {
                    EXPECT_LT(a.tabIndex, b.tabIndex)
                        << a.name << " is " << (above ? "above " : "left of ") << b.name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace orvane
