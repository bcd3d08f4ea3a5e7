// The command line's console on Linux: file descriptors 0, 1 and 2, and the terminal's echo.
#pragma once

#include "cli/CommandConsole.h"

namespace orvane {

class TerminalConsole final : public CommandConsole {
  public:
    void WriteOut(const std::u16string& text) override;
    void WriteError(const std::u16string& text) override;
    bool InputIsTerminal() override;
    InputLine ReadHiddenLine(const std::u16string& prompt) override;
    InputLine ReadInputLine() override;
};

}  // namespace orvane
