// The main window's event handlers.
#include "app/frmMain.h"

#include <algorithm>

#include "BuildSettings.h"
#include "app/frmLogin.h"
#include "export/mdlmisc2.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"

namespace orvane {

namespace {
constexpr std::string_view kList = "lst";
constexpr char16_t kSaveQuestion[] = u"Save Settings?";
}  // namespace

void frmMain::Load(Form& form) {
    form.ListClear(kList);
    // The user has been told why; the window must not appear over accounts that were not read.
    if (store_.Load() == LoadOutcome::Ended) {
        services_.toolkit.EndProcess(kExitFailed);
    }
    ReloadAccountlist(form);
}

void frmMain::Click(Form& form, std::string_view control) {
    if (control == kList) return lst_Click(form);
    if (control == "cmdAdd") return cmdAdd_Click(form);
    if (control == "cmdModify") return cmdModify_Click(form);
    if (control == "cmdDelete") return cmdDelete_Click(form);
    if (control == "cmdSave") return cmdSave_Click(form);
    if (control == "cmdCancel") return cmdCancel_Click();
    if (control == "Command1") return Command1_Click();
    if (control == "Picture1") return Picture1_Click(form);
}

bool frmMain::QueryClose(Form& form, CloseReason reason) {
    // Logging off or shutting down closes without a question and without saving.
    if (reason != CloseReason::UserCommand) return true;
    const MessageAnswer answer = services_.toolkit.ShowMessage(
        kSaveQuestion, MessageIcon::Question, MessageButtons::YesNo, kApplicationTitle);
    if (answer == MessageAnswer::Yes) {
        SaveAndShowTable(form);
        // Still here: the user chose not to replace what another program saved, or the save did
        // not take and the user was told so.
        return false;
    }
    return true;
}

void frmMain::KeyPress(Form& form, std::string_view control, FormKey key) {
    if (key == FormKey::Escape) {
        // As the close box does, with the same question.
        if (QueryClose(form, CloseReason::UserCommand)) form.Close();
        return;
    }
    if (control != kList) return;
    // The buttons' own handlers, so the keys keep their rules: nothing without a selection.
    if (key == FormKey::Enter) return cmdModify_Click(form);
    if (key == FormKey::Delete) return cmdDelete_Click(form);
}

void frmMain::DoubleClick(Form& form, std::string_view list) {
    if (list == kList) cmdModify_Click(form);
}

void frmMain::ListTyped(Form& form, std::string_view list, char16_t character,
                        std::int64_t milliseconds) {
    if (list != kList) return;
    const int row = typeAhead_.Next(character, milliseconds, form.ListSelectedIndex(kList),
                                    form.ListCount(kList),
                                    [&form](int index) { return form.ListItem(kList, index); });
    if (row < 0) return;
    form.ListSelect(kList, row);
    lst_Click(form);
}

void frmMain::ReloadAccountlist(Form& form) {
    // Shown again over what it showed, read from the table: the list holds no copy of the logins,
    // and re-places only those the change touched.
    form.ListShow(kList, logins_);
    form.ListSelect(kList, -1);
    lst_Click(form);
}

void frmMain::lst_Click(Form& form) {
    const bool selected = form.ListSelectedIndex(kList) >= 0;
    form.SetEnabled("cmdDelete", selected);
    form.SetEnabled("cmdModify", selected);
}

void frmMain::cmdAdd_Click(Form& form) { ShowAccountDialog(form, u""); }

void frmMain::cmdModify_Click(Form& form) {
    // The button is disabled without a selection; should it run anyway, act on nothing.
    const int selected = form.ListSelectedIndex(kList);
    if (selected < 0) return;
    ShowAccountDialog(form, form.ListItem(kList, selected));
}

void frmMain::cmdDelete_Click(Form& form) {
    const int selected = form.ListSelectedIndex(kList);
    if (selected < 0) return;
    DeleteAccount(form.ListItem(kList, selected));
    ReloadAccountlist(form);
    // The next account takes the deleted one's place, or the one before it when it was last.
    SelectRowInList(form, std::min(selected, form.ListCount(kList) - 1));
}

void frmMain::cmdSave_Click(Form& form) { SaveAndShowTable(form); }

void frmMain::SaveAndShowTable(Form& form) {
    const std::u16string before = BuildAccountText();
    // Saved: the window's work is done.
    if (store_.Save() == SaveOutcome::Saved) services_.toolkit.EndProcess(kExitDone);
    if (BuildAccountText() == before) return;
    const int row = form.ListSelectedIndex(kList);
    const std::u16string selected = row >= 0 ? form.ListItem(kList, row) : u"";
    ReloadAccountlist(form);
    SelectInList(form, selected);
}

void frmMain::cmdCancel_Click() { services_.toolkit.EndProcess(kExitDone); }

void frmMain::Command1_Click() {
    ExportToUsb(services_.files, services_.registry, services_.toolkit, services_.toolkit);
}

void frmMain::Picture1_Click(Form& form) {
    if (WebPageOpened) return;
    WebPageOpened = true;  // set first, so a failed attempt is not repeated either
    services_.toolkit.OpenWebPage(form, build_settings::kWebsite);
}

void frmMain::ShowAccountDialog(Form& form, const std::u16string& login) {
    // The entry the dialog works on: the one it changes, or the one it would append.
    const std::int32_t edited = login.empty() ? AccountCount + 1 : FindAccount(login);
    const int before = form.ListSelectedIndex(kList);
    const std::u16string selected = before >= 0 ? form.ListItem(kList, before) : u"";
    frmLogin dialog(services_.toolkit, login);
    services_.toolkit.ShowModal(frmLoginDescription(), dialog, form);
    ReloadAccountlist(form);
    // The account added or changed is selected; after an Add that was cancelled, the one that
    // was selected before.
    const bool inUse = edited >= 0 && edited <= AccountCount;
    SelectInList(
        form, inUse ? std::u16string(Accounts[static_cast<std::size_t>(edited)].Login) : selected);
}

void frmMain::SelectInList(Form& form, const std::u16string& login) {
    SelectRowInList(form, login.empty() ? -1 : form.ListFind(kList, login));
}

void frmMain::SelectRowInList(Form& form, int row) {
    if (row >= 0) {
        form.ListSelect(kList, row);
        lst_Click(form);
    }
    form.Focus(kList);
}

}  // namespace orvane
