// Child processes on pipes and on a pseudo-terminal.
#include "tests/cli/linux/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace orvane::testing {

namespace {

// Builds the null-terminated argv for execv: ORVANE_PROGRAM first, then pointers into `arguments`,
// so `arguments` must outlive the returned vector. For {"add","x"} it holds four entries, the last
// null.
std::vector<char*> Argv(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ORVANE_PROGRAM));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child, retrying while a signal interrupts the wait, and folds its end into one
// number: exit code 3 gives 3, death by SIGKILL (9) gives 137, anything else -1.
int StatusOf(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& input,
                      const std::vector<std::string>& unset) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
    std::vector<char*> argv = Argv(arguments);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // All six pipe ends are closed in the child after dup2, so the parent's close of its write
        // end is what brings end of file to the child's standard input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        // The variables are removed in the child only, so the test process keeps its own
        // environment.
        for (const std::string& name : unset) ::unsetenv(name.c_str());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Small inputs: the pipe holds them whole, so no reading has to go on beside the writing.
    std::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] const ssize_t written = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
    ProgramRun run;
    // Both output pipes are polled together so that a child filling one pipe cannot stall while
    // the other is being drained.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        // A poll error, or 60 s without any output, ends the gathering early.
        if (::poll(fds, 2, 60000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            // A finished pipe is marked by fd -1 and skipped; a hang-up also sets revents, and the
            // read below then returns end of file.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read of 0 (end of file) or an error closes that pipe and counts it down; the loop
            // ends once both are closed.
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Closes whatever a failed or timed-out poll left open before waiting for the child.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
    run.status = StatusOf(child);
    return run;
}

ProgramRun RunOnTerminal(const std::vector<std::string>& arguments,
                         const std::vector<TerminalAnswer>& answers,
                         const std::function<void(int pid)>& beforeAnswer) {
    std::vector<char*> argv = Argv(arguments);
    int master = -1;
    // The child gets the terminal's slave side as its standard handles and the parent the master
    // side, so `out` gathers the child's output and errors together.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) return {};
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ProgramRun run;
    std::size_t next = 0;
    // One deadline for the whole run, checked at least once a second because of the 1000 ms poll
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 1000) < 0 || std::chrono::steady_clock::now() > deadline) break;
        if (fd.revents != 0) {
            char buffer[4096];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;  // EIO once the child has ended
            run.out.append(buffer, static_cast<std::size_t>(got));
        }
        // Checked even after a poll with no data; advancing `next` means each answer is typed
        // once, in order, only after its prompt ends the output so far.
        if (next < answers.size() && run.out.ends_with(answers[next].prompt)) {
            if (beforeAnswer) beforeAnswer(child);
            // The line end acts as Enter on the terminal.
            const std::string typed = answers[next].typed + "\n";
            [[maybe_unused]] const ssize_t written = ::write(master, typed.data(), typed.size());
            ++next;
        }
    }
    ::close(master);
    run.status = StatusOf(child);
    return run;
}

}  // namespace orvane::testing
