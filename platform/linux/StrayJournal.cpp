// A stray write-ahead log and its index renamed to the first free .stray name.
#include "platform/linux/StrayJournal.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/linux/FileRenames.h"

namespace orvane {

bool SetAsideStrayJournal(const std::string& target, std::string& keptAs) {
    keptAs.clear();
    const std::string wal = target + "-wal";
    const std::string shm = target + "-shm";
    struct stat info {};
    if (::lstat(wal.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    // SQLite passes over an empty log, as it holds nothing to apply.
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        return true;
    }
    std::string walTo = wal + ".stray";
    std::string shmTo = shm + ".stray";
    // A name another process takes meanwhile is passed over like one taken before.
    for (int n = 2;; ++n) {
        if (!Exists(walTo) && !Exists(shmTo)) {
            if (RenameNew(wal, walTo)) break;
            if (errno != EEXIST) return false;
        }
        walTo = wal + ".stray." + std::to_string(n);
        shmTo = shm + ".stray." + std::to_string(n);
    }
    // The index goes with its log where it can; left behind without the log, it changes nothing.
    if (Exists(shm)) RenameNew(shm, shmTo);
    keptAs = walTo;
    return true;
}

}  // namespace orvane
