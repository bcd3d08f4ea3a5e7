/*
 * Runs a check in a forked child and hands its report to the parent through a pipe. The parent
 * reads until the pipe closes, waits for the child, and marks any end other than a normal exit
 * with status 0. AsAnotherUser wraps the check so that a root child first gives root up.
 */
#include "tests/support/InChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace orvane::testing {

std::string InChildProcess(const std::function<std::string()>& check) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string report = check();
        const ssize_t ignored = ::write(channel[1], report.data(), report.size());
        static_cast<void>(ignored);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    // Reading ends at end of file, which comes once the child's write end closes when the child
    // exits.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child ended abnormally)";
    return report;
}

std::string AsAnotherUser(const std::function<std::string()>& check) {
    return InChildProcess([&check]() -> std::string {
        // The group is set first, because once setuid drops root the process may no longer change
        // its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return "cannot give up root";
        }
        return check();
    });
}

}  // namespace orvane::testing
