// The account dialog's event handlers: prefill, checks, and the write into the account table.
#pragma once

#include <cstdint>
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
    // FindAccount(EditLogin), looked up again only when the table changed since the last look.
    std::int32_t EditedEntry();

    MessageBoxApi& messages_;
    // The login of the account the dialog changes; empty when it adds one.
    const std::u16string EditLogin;
    // The last look: its entry, and the table's mark then (0 before any).
    std::int32_t editedEntry_ = -1;
    std::uint64_t editedRevision_ = 0;
};

}  // namespace orvane
