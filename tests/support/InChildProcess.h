// Runs a check in a forked child, for what a test must not do in its own process: give root up,
// hold a lock until it is killed, ...
#pragma once

#include <functional>
#include <string>

namespace orvane::testing {

// Runs `check` in a child process and returns what it reports: empty when all went well.
std::string InChildProcess(const std::function<std::string()>& check);

// The same, in a child that has first given root up (root may open any file), where the test
// runs as root.
std::string AsAnotherUser(const std::function<std::string()>& check);

}  // namespace orvane::testing
