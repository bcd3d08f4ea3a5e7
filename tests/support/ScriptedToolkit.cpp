// A toolkit stand-in for the windows' logic.
#include "tests/support/ScriptedToolkit.h"

#include <algorithm>

#include "store/AccountTable.h"

namespace orvane::testing {

// Each control starts with its described caption as text, its described enabled state, no items
// and no selection (-1). A later description with the same name replaces an earlier one.
ScriptedForm::ScriptedForm(const FormDescription& description) {
    for (const ControlDescription& control : description.controls) {
        controls_[std::string(control.name)] =
            Control{std::string(control.name), control.kind, std::u16string(control.caption),
                    control.enabled,           {},           -1};
    }
}

ScriptedForm::Control& ScriptedForm::Find(std::string_view name) {
    const auto found = controls_.find(name);
    if (found == controls_.end()) throw std::logic_error("no control " + std::string(name));
    return found->second;
}

ScriptedForm::Control& ScriptedForm::FindText(std::string_view name) {
    Control& control = Find(name);
    // HasText decides by kind, so a list or picture throws here instead of reading or setting an
    // unused text.
    if (!HasText(control.kind)) throw std::logic_error(std::string(name) + " has no text");
    return control;
}

ScriptedForm::Control& ScriptedForm::FindList(std::string_view name) {
    Control& control = Find(name);
    if (control.kind != ControlKind::ListBox) {
        throw std::logic_error(std::string(name) + " is not a list");
    }
    return control;
}

std::u16string ScriptedForm::Text(std::string_view control) { return FindText(control).text; }
void ScriptedForm::SetText(std::string_view control, const std::u16string& text) {
    FindText(control).text = text;
}
void ScriptedForm::SetEnabled(std::string_view control, bool enabled) {
    Find(control).enabled = enabled;
}
bool ScriptedForm::IsEnabled(std::string_view control) { return Find(control).enabled; }
void ScriptedForm::ListClear(std::string_view list) {
    Control& control = FindList(list);
    control.items.clear();
    // Clearing also drops the selection, so ListSelectedIndex then reads -1.
    control.selected = -1;
}
void ScriptedForm::ListShow(std::string_view list, const ListSource& source) {
    // A sorted list box: case is ignored, and items that sort alike keep the source's order.
    Control& control = FindList(list);
    control.items.clear();
    for (std::size_t entry = 0; entry < source.Size(); ++entry) {
        const std::u16string_view text = source.Text(entry);
        // Empty texts are left out, so the count can be smaller than source.Size(). For example, a
        // source of "b", "", "a" shows two items.
        if (!text.empty()) control.items.emplace_back(text);
    }
    // The items are compared by their LowerCaseLogin forms, and stable_sort keeps the source order
    // among items that compare equal.
    std::stable_sort(control.items.begin(), control.items.end(),
                     [](const std::u16string& a, const std::u16string& b) {
                         return LowerCaseLogin(a) < LowerCaseLogin(b);
                     });
    // Each show replaces the items and drops any earlier selection.
    control.selected = -1;
}
int ScriptedForm::ListCount(std::string_view list) {
    return static_cast<int>(FindList(list).items.size());
}
std::u16string ScriptedForm::ListItem(std::string_view list, int index) {
    // at() throws std::out_of_range past the end. A negative index converts to a huge size and
    // throws too.
    return FindList(list).items.at(static_cast<std::size_t>(index));
}
int ScriptedForm::ListSelectedIndex(std::string_view list) { return FindList(list).selected; }
// The index is stored unchecked, so a test can set a selection outside the items.
void ScriptedForm::ListSelect(std::string_view list, int index) { FindList(list).selected = index; }

void ScriptedForm::UserSelects(FormHandler& handler, const std::u16string& item) {
    const auto& items = Find("lst").items;
    // With duplicate items the first match is the one selected.
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) throw std::out_of_range("no such list item");
    Find("lst").selected = static_cast<int>(found - items.begin());
    // The handler sees the selection already changed when the click reaches it.
    handler.Click(*this, "lst");
}

std::vector<std::u16string> ScriptedForm::Items() { return Find("lst").items; }

// The main form is neither built nor loaded here; tests drive its handler themselves.
int ScriptedToolkit::RunMainForm(const FormDescription&, FormHandler&) { return 0; }

void ScriptedToolkit::ShowModal(const FormDescription& description, FormHandler& handler, Form&) {
    // The caption is recorded first, so it is kept even when the dialog turns out to be
    // unscripted.
    dialogCaptions.emplace_back(description.caption);
    ScriptedForm dialog(description);
    // Load runs before the script check, so an unexpected dialog is still loaded before the throw.
    handler.Load(dialog);
    if (dialogs.empty()) throw std::logic_error("a dialog opened that the test did not expect");
    DialogScript script = std::move(dialogs.front());
    dialogs.pop_front();
    // The dialog is local to this call, so the script must make all its checks on it before
    // returning.
    script(dialog, handler);
}

void ScriptedToolkit::OpenWebPage(Form&, const std::u16string& address) {
    openedPages.push_back(address);
}

}  // namespace orvane::testing
