// Runs the real orvane-config as a child process: through pipes, or on a pseudo-terminal.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {

struct ProgramRun {
    int status = -1;  // the exit status; 128 + the signal when killed
    std::string out, err;
};

// Runs the program with `arguments`, `input` on its standard input (then closed), in this
// process's environment less the variables named in `unset`.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& input = {},
                      const std::vector<std::string>& unset = {});

// Runs the program on a new pseudo-terminal. Each time what it has written so far ends with a
// prompt of `answers` (in order), `beforeAnswer` is called with the child's id and the answer is
// typed with a line end. `out` holds all the terminal showed; `err` stays empty.
struct TerminalAnswer {
    std::string prompt, typed;
};
ProgramRun RunOnTerminal(const std::vector<std::string>& arguments,
                         const std::vector<TerminalAnswer>& answers,
                         const std::function<void(int pid)>& beforeAnswer = {});

}  // namespace orvane::testing
