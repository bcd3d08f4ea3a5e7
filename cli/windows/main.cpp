// Orvane_Config.com: the console program beside Orvane_Config.exe. A console finds it first for
// "Orvane_Config", so commands work from cmd and PowerShell; with no command it starts the window
// program beside it, and a double click or the shortcut opens the .exe as before.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "cli/CommandConsole.h"
#include "cli/CommandProgram.h"
#include "platform/ProcessControl.h"
#include "platform/windows/WideText.h"

namespace {

// Starts Orvane_Config.exe from this program's folder, without waiting for it, as the shell does
// with a window program.
int StartWindowProgram() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return orvane::kExitFailed;
    path.resize(length);
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos) return orvane::kExitFailed;
    path.replace(dot, std::wstring::npos, L".exe");
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // None of this program's standard handles: a window program that kept a pipe of the caller's
    // open would hold up a script that reads it to its end.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started{};
    // Nor this program's console: Wine would keep the console's host, and with it the caller's
    // pipes, alive for as long as the window program runs.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                        nullptr, nullptr, &startup, &started)) {
        // On a console or into a pipe or a file alike.
        orvane::OpenPlatformConsole()->WriteError(u"Orvane_Config.exe could not be started.\n");
        return orvane::kExitFailed;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return orvane::kExitDone;
}

// The arguments after the program's name as the user typed them, read from the process's wide
// command line as the shell splits it.
std::vector<std::u16string> TypedArguments() {
    std::vector<std::u16string> arguments;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.push_back(orvane::FromWide(std::wstring(wide[i])));
        LocalFree(wide);
    }
    return arguments;
}

}  // namespace

int wmain(int argc, wchar_t**) {
    if (argc <= 1) return StartWindowProgram();
    return orvane::RunCommandProgram(TypedArguments());
}
