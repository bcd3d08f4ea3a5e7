// What a command reads and writes besides the store: its output, its messages, the password
// and the files it is given. One backend per platform.
#pragma once

#include <optional>
#include <string>

namespace orvane {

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
    // terminal is set back however the reading ends. nullopt when input ended or failed.
    virtual std::optional<std::u16string> ReadHiddenLine(const std::u16string& prompt) = 0;

    // One line of standard input without its line end (LF, or CR LF); nullopt when input ended
    // before anything was read, or was not text.
    virtual std::optional<std::u16string> ReadInputLine() = 0;

    // The bytes of a whole file; nullopt when it cannot be read.
    virtual std::optional<std::string> ReadWholeFile(const std::u16string& path) = 0;

    // `path` made absolute from the current folder, unchanged when it is already.
    virtual std::u16string AbsolutePath(const std::u16string& path) = 0;
};

}  // namespace orvane
