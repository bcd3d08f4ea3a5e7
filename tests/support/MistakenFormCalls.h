// What every backend does with a call that names no control of the form, or one whose kind the
// call does not take (app/Toolkit.h): nothing, and the reads give an empty text or -1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Toolkit.h"
#include "tests/support/ListTexts.h"

namespace orvane::test {

// `form` is the main window, as made; its list holds "a" and "b" after this, "a" selected.
inline void ExpectMistakenCallsIgnored(Form& form) {
    // The list reads its texts for as long as the window lives.
    static const ListTexts shown{u"b", u"a"};
    static const ListTexts other{u"c"};
    form.ListShow("lst", shown);
    form.ListSelect("lst", 0);

    // A misspelt name, none, the list's in other letter case, a control of the other window.
    for (const char* name : {"nope", "", "LST", "txtuser"}) {
        SCOPED_TRACE(name);
        form.SetText(name, u"x");
        form.SetEnabled(name, false);
        form.ListClear(name);
        form.ListShow(name, other);
        form.ListSelect(name, 1);
        EXPECT_EQ(form.Text(name), u"");
        EXPECT_EQ(form.ListItem(name, 0), u"");
        EXPECT_EQ(form.ListSelectedIndex(name), -1);
    }

    // Calls that the control's kind does not take.
    for (const char* notAList : {"cmdSave", "Label1", "Picture1"}) {
        SCOPED_TRACE(notAList);
        form.ListClear(notAList);
        form.ListShow(notAList, other);
        form.ListSelect(notAList, 0);
        EXPECT_EQ(form.ListItem(notAList, 0), u"");
        EXPECT_EQ(form.ListSelectedIndex(notAList), -1);
    }
    EXPECT_EQ(form.Text("cmdSave"), u"&Save");
    EXPECT_EQ(form.Text("Label1"), u"&Following accounts are stored:");
    for (const char* noText : {"lst", "Picture1"}) {
        SCOPED_TRACE(noText);
        form.SetText(noText, u"x");
        EXPECT_EQ(form.Text(noText), u"");
    }

    // The list itself is as it was.
    EXPECT_EQ(form.ListItem("lst", 0), u"a");
    EXPECT_EQ(form.ListItem("lst", 1), u"b");
    EXPECT_EQ(form.ListItem("lst", 2), u"");
    EXPECT_EQ(form.ListSelectedIndex("lst"), 0);
}

}  // namespace orvane::test
