// One walk over a copy's source, links never followed.
#include "export/linux/SourceTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// The kind the listing gives along with the name; 0 where the file system does not say, which
// then costs a stat.
mode_t TypeFromListing(unsigned char type) {
    switch (type) {
        case DT_DIR:
            return S_IFDIR;
        case DT_REG:
            return S_IFREG;
        case DT_LNK:
            return S_IFLNK;
        case DT_FIFO:
            return S_IFIFO;
        case DT_SOCK:
            return S_IFSOCK;
        case DT_CHR:
            return S_IFCHR;
        case DT_BLK:
            return S_IFBLK;
        default:
            return 0;
    }
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads folders straight from the kernel into one buffer for the whole walk: a folder is listed
// in full before any folder inside it, so the buffer is free again by then.
class TreeReader {
  public:
    explicit TreeReader(int& keepOpen) : keepOpen_(keepOpen) {}

    std::uint64_t Read(Fd folder, SourceEntry& into) {
        const bool keep = keepOpen_ > 0;
        if (keep) --keepOpen_;
        const int error = List(folder.get(), into.entries);
        if (error != 0) {
            into.error = error;
            into.entries.clear();
            return 0;
        }
        std::uint64_t units = 0;
        for (SourceEntry& entry : into.entries) {
            // Only a file's size, or a kind the listing left open, needs the entry itself.
            if (entry.type == 0 || entry.type == S_IFREG) {
                struct stat status {};
                if (::fstatat(folder.get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
                    0) {
                    entry.type = 0;
                    entry.error = errno;
                    continue;
                }
                entry.type = status.st_mode & S_IFMT;
                if (S_ISREG(status.st_mode)) {
                    entry.size = static_cast<std::uint64_t>(status.st_size);
                }
            }
            units += 1 + entry.size;
            if (entry.type != S_IFDIR) continue;
            // O_NOFOLLOW: a link that has taken the folder's place since the listing is not
            // entered.
            Fd child(::openat(folder.get(), entry.name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat status {};
            if (!child.ok() || ::fstat(child.get(), &status) != 0) {
                entry.error = errno;
                continue;
            }
            entry.mode = status.st_mode & 07777;
            entry.device = status.st_dev;
            entry.inode = status.st_ino;
            units += Read(std::move(child), entry);
        }
        if (keep) into.folder = std::move(folder);
        return units;
    }

  private:
    // 0 on success, else the errno of the listing.
    int List(int folder, std::vector<SourceEntry>& entries) {
        for (;;) {
            const ssize_t length = ::getdents64(folder, buffer_.data(), kBufferBytes);
            if (length < 0) return errno;
            if (length == 0) return 0;
            for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
                const auto* item = reinterpret_cast<const struct dirent64*>(
                    reinterpret_cast<const char*>(buffer_.data()) + at);
                at += item->d_reclen;
                if (IsDotOrDotDot(item->d_name)) continue;
                SourceEntry& entry = entries.emplace_back();
                entry.name = item->d_name;
                entry.type = TypeFromListing(item->d_type);
            }
        }
    }

    static constexpr std::size_t kBufferBytes = 32 * 1024;
    // Whole words, so that every record the kernel aligns stays aligned.
    std::vector<std::uint64_t> buffer_ = std::vector<std::uint64_t>(kBufferBytes / 8);
    int& keepOpen_;
};

}  // namespace

std::uint64_t ReadFolderEntries(Fd folder, SourceEntry& into, int& keepOpen) {
    TreeReader reader(keepOpen);
    return reader.Read(std::move(folder), into);
}

bool MayHoldFolder(const SourceEntry& folder, dev_t device, ino_t inode) {
    if (folder.error != 0 || (folder.device == device && folder.inode == inode)) return true;
    for (const SourceEntry& entry : folder.entries) {
        if (entry.type == 0) return true;  // of a kind unknown, so perhaps a folder
        if (entry.type == S_IFDIR && MayHoldFolder(entry, device, inode)) return true;
    }
    return false;
}

}  // namespace orvane
