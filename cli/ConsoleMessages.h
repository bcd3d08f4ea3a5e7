// The message boxes of a command: each message becomes a line on standard error, and every
// question is answered No (Cancel where the box has it), so that where the window would ask, the
// command changes nothing.
#pragma once

#include <string>

#include "cli/CommandConsole.h"
#include "platform/MessageBoxApi.h"

namespace orvane {

class ConsoleMessages final : public MessageBoxApi {
  public:
    explicit ConsoleMessages(CommandConsole& console) : console_(console) {}

    MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon, MessageButtons buttons,
                              const std::u16string& title) override;

    // Whether a warning or a question came since the last call: the work did not go as asked.
    bool TakeTrouble();

    // Leaves a message of exactly this text unshown from now on: one that helps in the window
    // but not in this command.
    void PassOver(std::u16string text) { passedOver_ = std::move(text); }

  private:
    CommandConsole& console_;
    bool trouble_ = false;
    std::u16string passedOver_;
};

}  // namespace orvane
