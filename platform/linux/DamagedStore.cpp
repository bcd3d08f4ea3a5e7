// Setting a damaged store file aside, all its files together or none.
#include "platform/linux/DamagedStore.h"

#include <cerrno>
#include <vector>

#include "platform/linux/FileRenames.h"

namespace orvane {

namespace {

// The files SQLite keeps beside a database, which belong to it: a new file of the same name
// must not inherit them.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool ExistsWithCompanions(const std::string& path) {
    if (Exists(path)) return true;
    for (const char* suffix : kCompanionSuffixes) {
        if (Exists(path + suffix)) return true;
    }
    return false;
}

}  // namespace

std::string SetAsidePath(const std::string& target) {
    std::string path = target + ".damaged";
    for (int n = 2; ExistsWithCompanions(path); ++n) {
        path = target + ".damaged." + std::to_string(n);
    }
    return path;
}

bool MoveWithCompanions(const std::string& from, const std::string& to, int& error) {
    std::vector<std::string> moved;
    bool ok = true;
    for (const char* suffix : kCompanionSuffixes) {
        if (!Exists(from + suffix)) continue;
        if (!RenameNew(from + suffix, to + suffix)) {
            ok = false;
            break;
        }
        moved.emplace_back(suffix);
    }
    if (ok && RenameNew(from, to)) {
        return true;
    }
    error = errno;
    for (const std::string& suffix : moved) {
        RenameNew(to + suffix, from + suffix);
    }
    return false;
}

}  // namespace orvane
