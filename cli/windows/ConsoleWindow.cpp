// WriteConsoleW on a console, so that every character shows whatever the code page; UTF-8
// elsewhere. A password read with the console's echo off.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "cli/CommandConsole.h"
#include "platform/Utf8.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void Write(DWORD which, const std::u16string& text) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    if (IsConsole(handle)) {
        // A console wants its own line ends.
        std::u16string lines;
        for (const char16_t c : text) {
            if (c == u'\n') lines.push_back(u'\r');
            lines.push_back(c);
        }
        std::size_t done = 0;
        while (done < lines.size()) {
            DWORD written = 0;
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(lines.size() - done, 8192));
            if (!WriteConsoleW(handle, Wide(lines) + done, chunk, &written, nullptr) ||
                written == 0) {
                return;
            }
            done += written;
        }
        return;
    }
    const std::string bytes = ShownAsUtf8(text);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

// The input's mode while the echo is off, so that Ctrl+C sets it back before the end.
HANDLE hiddenInput = nullptr;
DWORD savedMode = 0;

BOOL WINAPI RestoreEcho(DWORD) {
    if (hiddenInput != nullptr) SetConsoleMode(hiddenInput, savedMode);
    return FALSE;
}

UINT ConsoleInputCodePage() {
    const UINT page = GetConsoleCP();
    return page != 0 ? page : GetOEMCP();
}

// Bytes in a code page, or nothing when they are not valid in it.
std::optional<std::u16string> InCodePage(const std::string& bytes, UINT page) {
    if (bytes.empty()) return std::u16string();
    const int length = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(bytes.size()), wide.data(), length) != length) {
        return std::nullopt;
    }
    return FromWide(wide.data(), wide.size());
}

// The console's own text calls on a console, UTF-8 bytes in pipes and files.
class ConsoleWindow final : public CommandConsole {
  public:
    void WriteOut(const std::u16string& text) override { Write(STD_OUTPUT_HANDLE, text); }
    void WriteError(const std::u16string& text) override { Write(STD_ERROR_HANDLE, text); }
    bool InputIsTerminal() override { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }
    InputLine ReadHiddenLine(const std::u16string& prompt) override;
    InputLine ReadInputLine() override;
};

}  // namespace

std::unique_ptr<CommandConsole> OpenPlatformConsole() { return std::make_unique<ConsoleWindow>(); }

InputLine ConsoleWindow::ReadHiddenLine(const std::u16string& prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) return {};
    savedMode = mode;
    hiddenInput = input;
    SetConsoleCtrlHandler(&RestoreEcho, TRUE);
    InputLine line;
    if (SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                                  ENABLE_PROCESSED_INPUT)) {
        // Shown once the echo is off: nothing typed after it is seen.
        WriteError(prompt);
        std::u16string text;
        bool ended = false;
        for (;;) {
            wchar_t buffer[256];
            DWORD got = 0;
            if (!ReadConsoleW(input, buffer, 256, &got, nullptr) || got == 0) {
                ended = true;
                break;
            }
            text += FromWide(buffer, got);
            if (text.find(u'\n') != std::u16string::npos) break;
        }
        if (!ended || !text.empty()) {
            text = text.substr(0, text.find(u'\n'));
            if (!text.empty() && text.back() == u'\r') text.pop_back();
            line = {InputLine::Outcome::Read, text};
        }
    }
    SetConsoleMode(input, mode);
    hiddenInput = nullptr;
    SetConsoleCtrlHandler(&RestoreEcho, FALSE);
    WriteError(u"\n");
    return line;
}

InputLine ConsoleWindow::ReadInputLine() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(input, &c, 1, &got, nullptr) || got == 0) break;
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!any) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::optional<std::u16string> text = FromUtf8(line, Utf8Mode::Text)) {
        return {InputLine::Outcome::Read, std::move(*text)};
    }
    // What cmd's echo or type sends into a pipe: the console's code page (the OEM one when
    // there is no console).
    if (std::optional<std::u16string> text = InCodePage(line, ConsoleInputCodePage())) {
        return {InputLine::Outcome::Read, std::move(*text)};
    }
    return {InputLine::Outcome::NotText, {}};
}

}  // namespace orvane
