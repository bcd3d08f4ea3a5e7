// The main window's event handlers: the account list, its buttons, saving and closing.
#pragma once

#include <string>
#include <string_view>

#include "app/AccountLogins.h"
#include "app/ListTypeAhead.h"
#include "app/Services.h"
#include "app/Toolkit.h"
#include "store/StoreSession.h"

namespace orvane {

class frmMain : public FormHandler {
  public:
    explicit frmMain(Services services)
        : services_(services), store_(services.registry, services.toolkit, StoreHold::EachStep) {}

    void Load(Form& form) override;
    void Click(Form& form, std::string_view control) override;
    bool QueryClose(Form& form, CloseReason reason) override;
    void KeyPress(Form& form, std::string_view control, FormKey key) override;
    void DoubleClick(Form& form, std::string_view list) override;
    void ListTyped(Form& form, std::string_view list, char16_t character,
                   std::int64_t milliseconds) override;

    // Refills the list from the account table; nothing selected, Modify and Delete disabled.
    void ReloadAccountlist(Form& form);

  private:
    void lst_Click(Form& form);
    void cmdAdd_Click(Form& form);
    void cmdModify_Click(Form& form);
    void cmdDelete_Click(Form& form);
    void cmdSave_Click(Form& form);
    // Saves, and ends the program once the store holds the table; otherwise the list shows what
    // the table now holds (a merge with another program's list whose write did not take leaves
    // the merged list in the table).
    void SaveAndShowTable(Form& form);
    void cmdCancel_Click();
    void Command1_Click();
    void Picture1_Click(Form& form);
    void ShowAccountDialog(Form& form, const std::u16string& login);
    // Selects the first item that shows `login` (none when it is not listed), and the focus goes
    // back to the list.
    void SelectInList(Form& form, const std::u16string& login);
    void SelectRowInList(Form& form, int row);

    Services services_;
    bool WebPageOpened = false;
    ListTypeAhead typeAhead_;
    AccountLogins logins_;  // what the list shows
    // The load and the saves; a save that finds another program's change merges or asks first.
    StoreSession store_;
};

}  // namespace orvane
