// The account dialog's event handlers: prefill, checks, and the write into the account table.
#pragma once

#include <string_view>

#include "app/Toolkit.h"
#include "platform/MessageBoxApi.h"

namespace orvane {

// Adds an account when EditLogin is empty, otherwise changes the entry that EditLogin names.
class frmLogin : public FormHandler {
  public:
    explicit frmLogin(MessageBoxApi& messages) : messages_(messages) {}

    void Load(Form& form) override;
    void Click(Form& form, std::string_view control) override;
    bool QueryClose(Form& form, CloseReason reason) override;

  private:
    void Command1_Click(Form& form);
    void Command2_Click(Form& form);
    void Warn(const std::u16string& text);

    MessageBoxApi& messages_;
};

}  // namespace orvane
