// What the two windows need from a forms toolkit; one backend per platform implements it.
// The windows' logic lives in frmMain and frmLogin and decides everything; a backend only draws
// controls, reports events and carries out what it is told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/FormDescription.h"
#include "platform/FolderChooserApi.h"
#include "platform/MessageBoxApi.h"
#include "platform/ProcessControl.h"

namespace orvane {

// Keys that a window's controls leave to the window (app/FormKeys.h says what each does).
enum class FormKey {
    Enter,
    Escape,
    Space,
    Delete,
};

enum class CloseReason {
    UserCommand,    // the close box, the system menu's Close, or the keyboard's close shortcut
    SessionEnding,  // log-off or shutdown
    Other,
};

// The texts a list shows, read where they are kept each time the list needs one: the list keeps
// only their order. Entries with an empty text are not shown. A list that shows a source reads it
// until it is cleared or shown another one; after the texts change, show the source again.
class ListSource {
  public:
    virtual ~ListSource() = default;
    virtual std::size_t Size() const = 0;
    // Valid until the source next changes.
    virtual std::u16string_view Text(std::size_t entry) const = 0;
    // A mark of the texts as they are now, for ChangedSince; 0 from a source that keeps none.
    virtual std::uint64_t Revision() const { return 0; }
    // Adds to `entries` every entry whose text may have changed since the source was at
    // `revision` (entries beyond an earlier Size need not come); false when the source cannot
    // tell, and a list then reads every text to find them.
    virtual bool ChangedSince(std::uint64_t /*revision*/,
                              std::vector<std::size_t>& /*entries*/) const {
        return false;
    }
};

// A window made from a FormDescription. Controls are addressed by their names in it, and each call
// suits the control's kind: Text and SetText one that HasText, the List calls a list box;
// SetEnabled any. A name the description lacks, or a call the control's kind does not take, is a
// mistake in the program, never a state to rely on. Every backend ignores such a call, so the
// user's window goes on: a write changes nothing, Text and ListItem give an empty text and
// ListSelectedIndex gives -1. The tests' scripted toolkit throws instead, so that the windows'
// tests, which run every handler, catch it.
class Form {
  public:
    virtual ~Form() = default;

    virtual std::u16string Text(std::string_view control) = 0;
    virtual void SetText(std::string_view control, const std::u16string& text) = 0;
    virtual void SetEnabled(std::string_view control, bool enabled) = 0;

    // The list shows its items sorted, alphabetically without regard to case. Shows nothing.
    virtual void ListClear(std::string_view list) = 0;
    // Shows the source's entries sorted, entries that sort alike in the source's order; the list
    // copies no text. Shown again, only the entries whose text changed are placed anew. Selects
    // nothing. `source` must outlive the window.
    virtual void ListShow(std::string_view list, const ListSource& source) = 0;
    virtual int ListCount(std::string_view list) = 0;  // 0 for a name that is no list
    virtual std::u16string ListItem(std::string_view list, int index) = 0;
    // The first item that is `text`, -1 when none is (or for a name that is no list).
    virtual int ListFind(std::string_view list, const std::u16string& text) {
        const int count = ListCount(list);
        for (int index = 0; index < count; ++index) {
            if (ListItem(list, index) == text) return index;
        }
        return -1;
    }
    virtual int ListSelectedIndex(std::string_view list) = 0;  // -1 when nothing is selected
    // Selects an item and scrolls it into view; -1 selects nothing. Reports no click.
    virtual void ListSelect(std::string_view list, int index) = 0;

    // Gives the control the keyboard focus, once the window has it.
    virtual void Focus(std::string_view control) = 0;

    // Closes the window once the running event handler has returned. Closing this way asks
    // nothing: QueryClose is not called.
    virtual void Close() = 0;
};

// A window's event handlers.
class FormHandler {
  public:
    virtual ~FormHandler() = default;

    // Runs once, after the window is made and before it is first shown.
    virtual void Load(Form& form) = 0;

    // A push button or the picture box was clicked, or the user changed the list's selection.
    virtual void Click(Form& form, std::string_view control) = 0;

    // The window is asked to close. Returning false keeps it open.
    virtual bool QueryClose(Form& form, CloseReason reason) = 0;

    // A key that neither the focused control nor the window's buttons took (PressKey,
    // app/FormKeys.h), pressed while `control` had the focus. Nothing, unless overridden.
    virtual void KeyPress(Form&, std::string_view /*control*/, FormKey) {}

    // An item of a list was double-clicked; it is selected. Nothing, unless overridden.
    virtual void DoubleClick(Form&, std::string_view /*list*/) {}

    // A character was typed in a list, at `milliseconds` on a clock that does not go back (the
    // event's time): to select by typing (app/ListTypeAhead.h). Nothing, unless overridden.
    virtual void ListTyped(Form&, std::string_view /*list*/, char16_t /*character*/,
                           std::int64_t /*milliseconds*/) {}
};

class Toolkit : public MessageBoxApi, public FolderChooserApi, public ProcessControl {
  public:
    // Makes the main window, runs its Load, shows it at the system's default place and handles
    // events until it has closed; returns the process's exit code.
    virtual int RunMainForm(const FormDescription& description, FormHandler& handler) = 0;

    // Makes a window owned by and centred over `owner`, runs its Load, shows it modally and
    // returns once it has closed. The owner takes no input meanwhile.
    virtual void ShowModal(const FormDescription& description, FormHandler& handler,
                           Form& owner) = 0;

    // Opens a web address in the user's browser; failures are not reported.
    virtual void OpenWebPage(Form& owner, const std::u16string& address) = 0;
};

}  // namespace orvane
