// The message boxes of a command: each message becomes a line on standard error, and every
// question is answered No (Cancel where the box has it), so that where the window would ask, the
// command changes nothing.
#pragma once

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

  private:
    CommandConsole& console_;
    bool trouble_ = false;
};

}  // namespace orvane
