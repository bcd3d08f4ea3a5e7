// The command line's console on Windows: the console's own text calls, or UTF-8 bytes in pipes.
#pragma once

#include "cli/CommandConsole.h"

namespace orvane {

class ConsoleWindow final : public CommandConsole {
  public:
    void WriteOut(const std::u16string& text) override;
    void WriteError(const std::u16string& text) override;
    bool InputIsTerminal() override;
    InputLine ReadHiddenLine(const std::u16string& prompt) override;
    InputLine ReadInputLine() override;
};

}  // namespace orvane
