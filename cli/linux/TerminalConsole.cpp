// Standard input and output as UTF-8; a password typed with the terminal's echo off.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "cli/CommandConsole.h"
#include "platform/Utf8.h"

namespace orvane {

namespace {

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

// The terminal's settings while the echo is off, so that a signal that ends the program sets
// them back first.
struct termios savedTerminal;
volatile std::sig_atomic_t echoOff = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreThenEnd(int signal) {
    if (echoOff != 0) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line of bytes from standard input; nothing when it ended before any byte.
std::optional<std::string> ReadLineBytes() {
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

InputLine AsText(const std::optional<std::string>& line) {
    if (!line) return {};
    std::optional<std::u16string> text = FromUtf8(*line, Utf8Mode::Text);
    if (!text) return {InputLine::Outcome::NotText, {}};
    return {InputLine::Outcome::Read, std::move(*text)};
}

// File descriptors 0, 1 and 2, and the terminal's echo.
class TerminalConsole final : public CommandConsole {
  public:
    void WriteOut(const std::u16string& text) override { WriteAll(1, ShownAsUtf8(text)); }
    void WriteError(const std::u16string& text) override { WriteAll(2, ShownAsUtf8(text)); }
    bool InputIsTerminal() override { return ::isatty(STDIN_FILENO) == 1; }
    InputLine ReadHiddenLine(const std::u16string& prompt) override;
    InputLine ReadInputLine() override { return AsText(ReadLineBytes()); }
};

}  // namespace

InputLine TerminalConsole::ReadHiddenLine(const std::u16string& prompt) {
    if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return {};
    struct sigaction previous[std::size(kEndingSignals)];
    struct sigaction restore {};
    restore.sa_handler = &RestoreThenEnd;
    sigemptyset(&restore.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        ::sigaction(kEndingSignals[i], &restore, &previous[i]);
    }
    struct termios hidden = savedTerminal;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    echoOff = 1;
    // The echo is off before the prompt shows, so that nothing typed after it is seen; nothing
    // typed is thrown away either way.
    std::optional<std::string> line;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &hidden) == 0) {
        WriteError(prompt);
        line = ReadLineBytes();
    }
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTerminal);
    echoOff = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
    return AsText(line);
}

std::unique_ptr<CommandConsole> OpenPlatformConsole() {
    return std::make_unique<TerminalConsole>();
}

}  // namespace orvane
