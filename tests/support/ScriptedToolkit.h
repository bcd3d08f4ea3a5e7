// A toolkit stand-in for the windows' logic: forms are plain records, message boxes are answered
// from a script, and every box shown is recorded for the test to check.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Toolkit.h"
#include "tests/support/ScriptedAnswers.h"

namespace orvane::testing {

// Thrown where the real toolkit would end the process.
struct ProcessEnded {
    int exitStatus = 0;
};

class ScriptedForm : public Form {
  public:
    explicit ScriptedForm(const FormDescription& description);

    std::u16string Text(std::string_view control) override;
    void SetText(std::string_view control, const std::u16string& text) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    // What the windows never ask but the tests check.
    bool IsEnabled(std::string_view control);
    void ListClear(std::string_view list) override;
    void ListShow(std::string_view list, const ListSource& source) override;
    int ListCount(std::string_view list) override;
    std::u16string ListItem(std::string_view list, int index) override;
    int ListSelectedIndex(std::string_view list) override;
    void ListSelect(std::string_view list, int index) override;
    void Close() override { closed = true; }
    void Focus(std::string_view control) override { focused = std::string(Find(control).name); }

    // What a person does: the selection change reaches the handler as a click of the list.
    void UserSelects(FormHandler& handler, const std::u16string& item);
    std::vector<std::u16string> Items();

    bool closed = false;
    std::string focused;  // the control last given the focus by the handlers; empty for none

  private:
    struct Control {
        std::string name;
        ControlKind kind;
        std::u16string text;
        bool enabled = true;
        std::vector<std::u16string> items;
        int selected = -1;
    };
    // Each throws std::logic_error for a name the form lacks or, for the last two, a control of
    // a kind the call does not take: a mistake the real backends would ignore (Toolkit.h).
    Control& Find(std::string_view name);
    Control& FindText(std::string_view name);
    Control& FindList(std::string_view name);
    std::map<std::string, Control, std::less<>> controls_;
};

class ScriptedToolkit : public Toolkit {
  public:
    // What the user does inside the next modal window, after its Load has run.
    using DialogScript = std::function<void(ScriptedForm& dialog, FormHandler& handler)>;

    ScriptedToolkit() = default;
    ScriptedToolkit(const ScriptedToolkit&) = delete;
    ScriptedToolkit& operator=(const ScriptedToolkit&) = delete;

    int RunMainForm(const FormDescription& description, FormHandler& handler) override;
    void ShowModal(const FormDescription& description, FormHandler& handler, Form& owner) override;
    void OpenWebPage(Form& owner, const std::u16string& address) override;
    MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon, MessageButtons buttons,
                              const std::u16string& title) override {
        return boxes.ShowMessage(text, icon, buttons, title);
    }
    ChosenFolder ChooseFolder(const std::u16string& title, const std::u16string& start) override {
        return chooser.ChooseFolder(title, start);
    }
    [[noreturn]] void EndProcess(int exitStatus) override { throw ProcessEnded{exitStatus}; }

    // A question or a folder chooser the test did not script throws.
    ScriptedMessages boxes;
    ScriptedChooser chooser{std::nullopt, &boxes};
    // Their scripts and records, by the names the windows' tests use.
    std::deque<MessageAnswer>& answers = boxes.answers;  // Yes/No boxes take them; OK boxes none
    std::vector<ShownMessage>& messages = boxes.shown;
    std::deque<ChosenFolder>& folders = chooser.answers;  // what the user does in each chooser
    std::vector<ShownChooser>& choosers = chooser.shown;
    std::deque<DialogScript> dialogs;
    std::vector<std::u16string> openedPages;
    std::vector<std::u16string> dialogCaptions;
};

}  // namespace orvane::testing
