// Runs the scenario driver as a child process and collects its transcript.
#include "tests/qt/ScenarioRun.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

// Declared here so posix_spawn hands the child this process's current environment, including
// variables set by setenv just before a run.
extern char** environ;

namespace orvane::testing {

namespace {

// Splits on newlines; a last piece with no newline still becomes a line, and an empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

ScenarioProcess::ScenarioProcess(const std::string& program,
                                 const std::vector<std::string>& script) {
    // argv[0] is the program path; every line of every script element becomes one further
    // argument.
    std::vector<std::string> arguments{program};
    for (const std::string& part : script) {
        std::istringstream commands(part);
        for (std::string command; std::getline(commands, command);) arguments.push_back(command);
    }
    std::vector<char*> argv;
    // argv points into the strings of arguments, so arguments must stay alive and unresized until
    // posix_spawn returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // On any failure child_ and output_ stay -1, so WaitForLine returns false and Finish returns a
    // run with exitCode -1.
    if (pipe(pipeEnds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read reports the end once the child and anything it
    // started have closed stdout.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return;
    }
    child_ = child;
    output_ = pipeEnds[0];
}

ScenarioProcess::~ScenarioProcess() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        // Reaps the killed child so it does not linger as a zombie.
        waitpid(child_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

bool ScenarioProcess::ReadSome(int milliseconds) {
    pollfd readable{output_, POLLIN, 0};
    if (poll(&readable, 1, milliseconds) < 0) return false;
    // A poll timeout with nothing to read still counts as success, so callers keep waiting.
    if (readable.revents == 0) return true;
    char buffer[4096];
    const ssize_t count = read(output_, buffer, sizeof buffer);
    if (count <= 0) return false;
    text_.append(buffer, static_cast<std::size_t>(count));
    return true;
}

bool ScenarioProcess::WaitForLine(const std::string& line) {
    if (output_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Only complete lines are compared: for text_ "a\nb" the substring is "a\n", giving just
        // ["a"] until b's newline arrives.
        const std::vector<std::string> lines = Lines(text_.substr(0, text_.rfind('\n') + 1));
        for (; seen_ < lines.size(); ++seen_) {
            if (lines[seen_] == line) {
                // The loop's own increment is skipped by the return, so seen_ moves past the
                // matched line here; each printed line matches at most one call.
                ++seen_;
                return true;
            }
        }
        // The deadline is checked only between reads of up to 100 ms.
        if (std::chrono::steady_clock::now() > deadline || !ReadSome(100)) return false;
    }
}

bool ScenarioProcess::HasEnded() const {
    if (child_ <= 0) return true;
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped for Finish; info starts zeroed, so si_pid stays 0 when
    // WNOHANG finds no exit yet.
    return waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child_;
}

ScenarioRun ScenarioProcess::Finish() {
    if (child_ <= 0) return {};
    // The driver gives up on its own after ten idle seconds; this is a last resort.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (ReadSome(1000)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child_, SIGKILL);
            break;
        }
    }
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;

    ScenarioRun run;
    // A run killed by SIGKILL (9) gives 128 + 9 = 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.lines = Lines(text_);
    return run;
}

RuntimeFolder::RuntimeFolder() {
    // Anything looser and Qt refuses the folder: the program would then run unguarded.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
}

RuntimeFolder::~RuntimeFolder() { unsetenv("XDG_RUNTIME_DIR"); }

ScenarioRun RunScenario(const std::string& program, const std::vector<std::string>& script) {
    // Finish sets child_ to -1, so the temporary's destructor only closes the pipe.
    return ScenarioProcess(program, script).Finish();
}

}  // namespace orvane::testing
