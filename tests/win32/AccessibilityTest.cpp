// Both windows as a screen reader sees them, through the system's accessibility interface
// (AccessibleObjectFromWindow, from this process as a reader would): each control's name, role,
// keyboard shortcut and state.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <map>
#include <string>
#include <vector>

#include "tests/win32/ProgramDriver.h"

namespace orvane::testing {
namespace {

// Filled in by Look, one per child window. tabStop comes from the window style, so it is known
// even when no accessible object is found. valueGiven tells a control that answered get_accValue
// with S_OK from one that did not, since value is empty in both cases. items and itemStates are
// filled only for lists, one entry each per child and in the same order.
struct SeenControl {
    std::string name;  // the control's name in the program (ControlIds.h), for messages
    HWND window = nullptr;
    bool tabStop = false;
    std::wstring accessibleName;
    long role = 0;
    std::wstring shortcut;
    long state = 0;
    std::wstring value;
    bool valueGiven = false;
    std::vector<std::wstring> items;  // the names of a list's children
    std::vector<long> itemStates;
};

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

// Takes ownership of the BSTR and frees it. The copy uses SysStringLen, so embedded U+0000
// characters survive. A null BSTR gives an empty string.
std::wstring Take(BSTR text) {
    std::wstring taken = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return taken;
}

// A VT_I4 variant naming a child id: CHILDID_SELF is the object itself, and 1..n are its children.
VARIANT Child(long id) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// What a reader learns of one control.
SeenControl Look(HWND window) {
    SeenControl seen;
    seen.window = window;
    seen.tabStop = (GetWindowLongPtrW(window, GWL_STYLE) & WS_TABSTOP) != 0;
    IAccessible* object = nullptr;
    // Without an accessible object the control is returned with only window and tabStop set.
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        !object) {
        return seen;
    }
    const VARIANT self = Child(CHILDID_SELF);
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK) seen.accessibleName = Take(text);
    // Reset before each call so a failed call never leaves Take with the BSTR already freed by the
    // call before.
    text = nullptr;
    if (object->get_accKeyboardShortcut(self, &text) == S_OK) seen.shortcut = Take(text);
    text = nullptr;
    // Only S_OK counts, so a control with no value stays distinct from one whose value is empty.
    if (object->get_accValue(self, &text) == S_OK) {
        seen.valueGiven = true;
        seen.value = Take(text);
    }
    VARIANT result;
    // The variant is an out-parameter, so it is initialised again before each call. A result of
    // any kind but VT_I4 leaves role or state at 0.
    VariantInit(&result);
    if (SUCCEEDED(object->get_accRole(self, &result)) && result.vt == VT_I4)
        seen.role = result.lVal;
    VariantInit(&result);
    if (SUCCEEDED(object->get_accState(self, &result)) && result.vt == VT_I4) {
        seen.state = result.lVal;
    }
    long children = 0;
    // Items are read only for lists. An item with no name or no VT_I4 state still gets an entry
    // (empty or 0), so the positions match the list's indices.
    if (SUCCEEDED(object->get_accChildCount(&children)) && seen.role == ROLE_SYSTEM_LIST) {
        for (long id = 1; id <= children; ++id) {
            text = nullptr;
            seen.items.push_back(object->get_accName(Child(id), &text) == S_OK ? Take(text) : L"");
            VariantInit(&result);
            const bool stated =
                SUCCEEDED(object->get_accState(Child(id), &result)) && result.vt == VT_I4;
            seen.itemStates.push_back(stated ? result.lVal : 0);
        }
    }
    // Balances the reference handed out by AccessibleObjectFromWindow.
    object->Release();
    return seen;
}

// Every control of a window, by its name in the program, in the order of the window's children.
std::vector<SeenControl> LookAtWindow(HWND form) {
    // The names of both windows in one table. A child is labelled with the last name whose id
    // resolves to it, and a child matching none keeps an empty name. "Command1" exists in both
    // windows, as USB Export in the main window and as Cancel in the dialog.
    const char* const names[] = {"Picture1", "Label1",  "lst",       "cmdSave",   "cmdCancel",
                                 "Command1", "cmdAdd",  "cmdModify", "cmdDelete", "txtuser",
                                 "Label2",   "txtpass", "Label3",    "txtpass2",  "Command2"};
    std::vector<SeenControl> seen;
    // GW_CHILD followed by GW_HWNDNEXT visits the direct children only, in z-order.
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SeenControl control = Look(child);
        for (const char* name : names) {
            if (Control(form, name) == child) control.name = name;
        }
        seen.push_back(control);
    }
    return seen;
}

// One line per control, shown through SCOPED_TRACE whenever a check below fails, so the whole
// window can be seen at once.
std::string Describe(const std::vector<SeenControl>& controls) {
    std::string text;
    for (const SeenControl& c : controls) {
        text += c.name + ": name=\"" + Narrow(c.accessibleName) +
                "\" role=" + std::to_string(c.role) + " shortcut=\"" + Narrow(c.shortcut) +
                "\" state=" + std::to_string(c.state) + (c.tabStop ? " tab-stop" : "") + "\n";
    }
    return text;
}

// On a miss this records a non-fatal failure and returns one shared empty control. The caller's
// checks then fail against empty fields instead of reading past the vector.
const SeenControl& Named(const std::vector<SeenControl>& controls, std::string_view name) {
    for (const SeenControl& c : controls) {
        if (c.name == name) return c;
    }
    static const SeenControl none;
    ADD_FAILURE() << "no control " << name;
    return none;
}

// A control as a screen reader should read it: its name, role and keyboard shortcut.
struct ReadAs {
    const char* control;
    const wchar_t* name;
    long role;
    // L"" means the control must offer no shortcut at all.
    const wchar_t* shortcut;
};

void ExpectReadAs(const std::vector<SeenControl>& controls, const std::vector<ReadAs>& expected) {
    for (const ReadAs& e : expected) {
        const SeenControl& seen = Named(controls, e.control);
        EXPECT_EQ(seen.accessibleName, e.name) << e.control;
        EXPECT_EQ(seen.role, e.role) << e.control;
        EXPECT_EQ(seen.shortcut, e.shortcut) << e.control;
    }
}

// What must hold in every window: each tab stop has a name, and no two share a shortcut (a box
// has its label's, which takes no focus itself).
void ExpectNamedWithUniqueShortcuts(const std::vector<SeenControl>& controls) {
    // Maps each shortcut to the first control that had it. emplace never overwrites, so at->second
    // names that earlier owner in the message. Controls without a tab stop, such as labels, are
    // skipped, and so are tab stops with no shortcut.
    std::map<std::wstring, std::string> owners;
    for (const SeenControl& c : controls) {
        if (!c.tabStop) continue;
        EXPECT_FALSE(c.accessibleName.empty()) << c.name << " has no name";
        if (c.shortcut.empty()) continue;
        const auto [at, added] = owners.emplace(c.shortcut, c.name);
        EXPECT_TRUE(added) << Narrow(c.shortcut) << " of " << c.name << " is " << at->second
                           << "'s too";
    }
}

class AccessibilityTest : public ::testing::Test {
  protected:
    // Stored settings are removed before and after, so no accounts pass from one test to the next.
    // COM is initialised on this thread for the accessibility calls, and CoUninitialize balances
    // it.
    void SetUp() override {
        settings::Reset();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override {
        CoUninitialize();
        settings::Reset();
    }

    // If the program is still running when the fixture is destroyed, its destructor ends the
    // process.
    ProgramDriver program;
};

TEST_F(AccessibilityTest, EveryControlIsNamedWithItsRoleAndAccessKeyAndPasswordsStayHidden) {
    // Written with bob first. The list shows Anna first (checked below), so bob is at index 1.
    settings::WriteAccounts({{u"bob", u"b1"}, {u"Anna", u"a1"}});
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // What answers a reader comes with the first question, not with every start.
    ASSERT_TRUE(program.HasLoaded(L"user32.dll"));  // the program's modules can be read
    // Must come before SelectItem, whose accessibility query would load it. A module loaded at
    // start is caught here.
    EXPECT_FALSE(program.HasLoaded(L"oleaut32.dll"));
    // Selects bob so that Modify opens bob's entry and the list's item states can be checked.
    ASSERT_TRUE(SelectItem(main, L"bob"));

    const std::vector<SeenControl> window = LookAtWindow(main);
    SCOPED_TRACE(Describe(window));
    ExpectNamedWithUniqueShortcuts(window);
    const std::vector<ReadAs> mainControls = {
        {"Picture1", L"Orvane website", ROLE_SYSTEM_LINK, L""},
        {"lst", L"Following accounts are stored", ROLE_SYSTEM_LIST, L"Alt+F"},
        {"cmdAdd", L"Add", ROLE_SYSTEM_PUSHBUTTON, L"Alt+A"},
        {"cmdModify", L"Modify", ROLE_SYSTEM_PUSHBUTTON, L"Alt+M"},
        {"cmdDelete", L"Delete", ROLE_SYSTEM_PUSHBUTTON, L"Alt+D"},
        {"cmdSave", L"Save", ROLE_SYSTEM_PUSHBUTTON, L"Alt+S"},
        {"cmdCancel", L"Cancel", ROLE_SYSTEM_PUSHBUTTON, L"Alt+C"},
        {"Command1", L"USB Export", ROLE_SYSTEM_PUSHBUTTON, L"Alt+U"},
    };
    ExpectReadAs(window, mainControls);
    for (const ReadAs& e : mainControls) {
        // Each button and the link must also report itself as focusable.
        EXPECT_TRUE(Named(window, e.control).state & STATE_SYSTEM_FOCUSABLE) << e.control;
    }
    // The items read as their logins, the selected one as selected.
    const SeenControl& list = Named(window, "lst");
    EXPECT_EQ(list.items, (std::vector<std::wstring>{L"Anna", L"bob"}));
    EXPECT_EQ(list.itemStates.size(), 2u);
    // Guards the indexing when the size check above has already failed.
    if (list.itemStates.size() == 2) {
        EXPECT_FALSE(list.itemStates[0] & STATE_SYSTEM_SELECTED);
        EXPECT_TRUE(list.itemStates[1] & STATE_SYSTEM_SELECTED);
    }

    // Click only posts the click, so the dialog is waited for separately.
    Click(main, "cmdModify");
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    const std::vector<SeenControl> boxes = LookAtWindow(dialog);
    SCOPED_TRACE(Describe(boxes));
    ExpectNamedWithUniqueShortcuts(boxes);
    const std::vector<ReadAs> dialogControls = {
        {"txtuser", L"Login", ROLE_SYSTEM_TEXT, L"Alt+L"},
        {"txtpass", L"Password", ROLE_SYSTEM_TEXT, L"Alt+P"},
        {"txtpass2", L"Retype Password", ROLE_SYSTEM_TEXT, L"Alt+R"},
        {"Command1", L"Cancel", ROLE_SYSTEM_PUSHBUTTON, L""},
        {"Command2", L"OK", ROLE_SYSTEM_PUSHBUTTON, L""},
    };
    ExpectReadAs(boxes, dialogControls);
    EXPECT_TRUE(Named(boxes, "Command2").state & STATE_SYSTEM_DEFAULT) << "OK is the default";
    // The password boxes are marked protected and give their text to no other program.
    for (const char* box : {"txtpass", "txtpass2"}) {
        const SeenControl& seen = Named(boxes, box);
        EXPECT_TRUE(seen.state & STATE_SYSTEM_PROTECTED) << box;
        // b1 is bob's password. No part of it may show through the accessible value.
        EXPECT_EQ(seen.value.find(L"b1"), std::wstring::npos) << box;
        // A cross-process WM_GETTEXT, sent through TextOf, must also return nothing.
        EXPECT_EQ(TextOf(seen.window), L"") << box << " answered WM_GETTEXT";
    }
    EXPECT_EQ(Named(boxes, "txtuser").value, L"bob");

    // Closed through the system menu command. The wait for the dialog to be destroyed makes sure
    // the main window's Cancel is clicked only after the dialog is gone, and Cancel must end the
    // program with exit code 0.
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
}  // namespace orvane::testing
