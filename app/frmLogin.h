// The account dialog's event handlers: prefill, checks, and the write into the account table.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app/Toolkit.h"
#include "platform/MessageBoxApi.h"

namespace orvane {

// Adds an account when `editLogin` is empty, otherwise changes the entry that it names.
class frmLogin : public FormHandler {
  public:
    frmLogin(MessageBoxApi& messages, std::u16string editLogin)
        : messages_(messages), EditLogin(std::move(editLogin)) {}

    void Load(Form& form) override;
    void Click(Form& form, std::string_view control) override;
    bool QueryClose(Form& form, CloseReason reason) override;

  private:
    void Command1_Click(Form& form);
    void Command2_Click(Form& form);
    void Warn(const std::u16string& text);

    MessageBoxApi& messages_;
    // The login of the account the dialog changes; empty when it adds one.
    const std::u16string EditLogin;
};

}  // namespace orvane
