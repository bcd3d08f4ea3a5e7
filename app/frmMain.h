// The main window's event handlers: the account list, its buttons, saving and closing.
#pragma once

#include <string>
#include <string_view>

#include "app/Services.h"
#include "app/Toolkit.h"
#include "store/StoredSettings.h"

namespace orvane {

class frmMain : public FormHandler {
  public:
    explicit frmMain(Services services) : services_(services) {}

    void Load(Form& form) override;
    void Click(Form& form, std::string_view control) override;
    bool QueryClose(Form& form, CloseReason reason) override;

    // Refills the list from the account table; nothing selected, Modify and Delete disabled.
    void ReloadAccountlist(Form& form);

  private:
    void lst_Click(Form& form);
    void cmdAdd_Click(Form& form);
    void cmdModify_Click(Form& form);
    void cmdDelete_Click(Form& form);
    void cmdSave_Click();
    void cmdCancel_Click();
    void Command1_Click();
    void Picture1_Click(Form& form);
    void ShowAccountDialog(Form& form, const std::u16string& login);

    Services services_;
    bool WebPageOpened = false;
    // What the store held once the load was done: a save that finds something else asks first.
    StoredValues loaded_;
};

}  // namespace orvane
