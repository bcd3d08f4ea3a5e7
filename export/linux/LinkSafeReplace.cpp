// A new entry takes an old one's name only once complete, by a rename within its folder.
#include "export/linux/LinkSafeReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvane {

namespace {

// Enough tries that a clash with other hidden names cannot stop a copy.
constexpr int kNameAttempts = 100;

constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::string TemporaryNames::Next() {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (!random_) random_.emplace(std::random_device{}());
    std::string name = ".orvane-";
    for (int i = 0; i < 16; ++i) name += kDigits[(*random_)() & 15u];
    return name;
}

Fd CreateOrReplace(int folder, const std::string& name, TemporaryNames& names,
                   std::string& temporary) {
    temporary.clear();
    Fd file(::openat(folder, name.c_str(), kNewFileFlags, 0600));
    if (file.ok() || errno != EEXIST) return file;
    for (int attempt = 0; attempt < kNameAttempts && !file.ok(); ++attempt) {
        temporary = names.Next();
        file.Reset(::openat(folder, temporary.c_str(), kNewFileFlags, 0600));
        if (!file.ok() && errno != EEXIST) break;
    }
    return file;
}

int ReplaceWithTemporary(int folder, const std::string& temporary, const std::string& name) {
    return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
}

int PlaceLink(const std::string& target, int folder, const std::string& name,
              TemporaryNames& names) {
    std::string temporary;
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        temporary = names.Next();
        error = ::symlinkat(target.c_str(), folder, temporary.c_str()) == 0 ? 0 : errno;
    }
    if (error != 0) return error;
    error = ReplaceWithTemporary(folder, temporary, name);
    if (error != 0) ::unlinkat(folder, temporary.c_str(), 0);
    return error;
}

}  // namespace orvane
