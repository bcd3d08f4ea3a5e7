// A given file read to its end without waiting on a pipe nobody writes to; a path made absolute
// from the current folder.
#include "export/GivenFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Utf8.h"

namespace orvane {

std::optional<std::string> ReadGivenFile(const std::u16string& path) {
    const std::optional<std::string> name = PathToUtf8(path);
    if (!name) return std::nullopt;
    // Opened without waiting: the open of a pipe nobody writes to would never return.
    const int descriptor = ::open(name->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    // A file or a pipe (`import /dev/stdin` under `cat f |`, a shell's `<(...)`): a pipe with no
    // writer left reads as empty once it is blocking again. A folder fails, and a device or a
    // socket may never end.
    if (::fstat(descriptor, &status) == 0 &&
        (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode)) &&
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0) {
        bytes.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                bytes.reset();
                break;
            }
            if (got == 0) break;
            bytes->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(descriptor);
    return bytes;
}

std::u16string AbsoluteGivenPath(const std::u16string& path) {
    if (!path.empty() && path[0] == u'/') return path;
    std::vector<char> folder(4096);
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return path;
        folder.resize(folder.size() * 2);
    }
    std::u16string absolute = NameFromUtf8(folder.data());
    if (absolute != u"/") absolute += u'/';
    return absolute + path;
}

}  // namespace orvane
