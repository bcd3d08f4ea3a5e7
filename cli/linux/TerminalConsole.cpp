// Standard input and output as UTF-8; a password typed with the terminal's echo off.
#include "cli/linux/TerminalConsole.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/Utf8Text.h"
#include "platform/linux/Utf8.h"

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

}  // namespace

void TerminalConsole::WriteOut(const std::u16string& text) { WriteAll(1, EncodeUtf8(text)); }

void TerminalConsole::WriteError(const std::u16string& text) { WriteAll(2, EncodeUtf8(text)); }

bool TerminalConsole::InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::u16string> TerminalConsole::ReadHiddenLine(const std::u16string& prompt) {
    if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return std::nullopt;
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
    if (!line) return std::nullopt;
    return DecodeUtf8(*line);
}

std::optional<std::u16string> TerminalConsole::ReadInputLine() {
    const std::optional<std::string> line = ReadLineBytes();
    if (!line) return std::nullopt;
    return DecodeUtf8(*line);
}

std::optional<std::string> TerminalConsole::ReadWholeFile(const std::u16string& path) {
    const std::optional<std::string> name = PathToUtf8(path);
    if (!name) return std::nullopt;
    std::ifstream file(*name, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

std::u16string TerminalConsole::AbsolutePath(const std::u16string& path) {
    if (!path.empty() && path[0] == u'/') return path;
    std::vector<char> folder(4096);
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return path;
        folder.resize(folder.size() * 2);
    }
    std::u16string absolute = NameFromUtf8(folder.data());
    if (absolute != u"/") absolute += u'/';
    return absolute + path;
}

}  // namespace orvane
