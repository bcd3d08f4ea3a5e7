// What a command reads and writes on its console: its output, its messages and the password.
// One backend per platform; the files it is given are read by export/GivenFiles.h.
#pragma once

#include <memory>
#include <string>

namespace orvane {

// One line read for a password: its text, or why there is none.
struct InputLine {
    enum class Outcome {
        Read,     // `text` holds the line without its line end
        Ended,    // input ended, or failed, before anything was read
        NotText,  // bytes were read, but in no encoding the console reads lines in
    };
    Outcome outcome = Outcome::Ended;
    std::u16string text;
};

class CommandConsole {
  public:
    virtual ~CommandConsole() = default;

    // Standard output and standard error: through the console's own text calls on a console,
    // as UTF-8 into a pipe or a file. Writes what it can; a closed output is no fault here.
    virtual void WriteOut(const std::u16string& text) = 0;
    virtual void WriteError(const std::u16string& text) = 0;

    // Whether standard input is a terminal (a console) a person types into.
    virtual bool InputIsTerminal() = 0;

    // Shows `prompt` on the terminal and reads one line without showing what is typed; the
    // terminal is set back however the reading ends.
    virtual InputLine ReadHiddenLine(const std::u16string& prompt) = 0;

    // One line of standard input without its line end (LF, or CR LF): UTF-8, or on Windows the
    // console's code page when it is not UTF-8.
    virtual InputLine ReadInputLine() = 0;
};

// This platform's console; each backend folder defines it.
std::unique_ptr<CommandConsole> OpenPlatformConsole();

}  // namespace orvane
