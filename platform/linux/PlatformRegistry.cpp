// The Linux registry: the SQLite store at the places the environment names.
#include "platform/PlatformRegistry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/SqliteRegistry.h"
#include "platform/linux/StorePaths.h"

namespace orvane {

namespace {

// An unset variable and one set to the empty string both give empty, so callers treat them alike.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// HOME counts only when it is absolute. Otherwise the folder comes from the password entry of the
// real user id, and it is empty when neither gives one.
std::string HomeFolder() {
    std::string home = Variable("HOME");
    if (!home.empty() && home.front() == '/') {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir)
                                                        : std::string();
}

}  // namespace

std::string UserStorePath() {
    // An override is taken as it stands, even a relative path.
    if (std::string file = Variable(kUserStoreVariable); !file.empty()) {
        return file;
    }
    // Relative values of XDG_CONFIG_HOME are invalid and ignored, as the XDG rules ask.
    std::string config = Variable("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') {
        const std::string home = HomeFolder();
        // With no home folder found, the path is empty rather than a guess.
        if (home.empty()) {
            return std::string();
        }
        config = home + "/.config";
    }
    // With HOME=/home/u and no usable XDG_CONFIG_HOME, this gives /home/u/.config/orvane/user.db.
    return config + "/orvane/user.db";
}

std::string MachineStorePath() {
    if (std::string file = Variable(kMachineStoreVariable); !file.empty()) {
        return file;
    }
    return "/etc/orvane/machine.db";
}

std::unique_ptr<RegistryApi> OpenPlatformRegistry() {
    // Both paths are read from the environment at the moment the registry is opened.
    return std::make_unique<SqliteRegistry>(UserStorePath(), MachineStorePath());
}

}  // namespace orvane
