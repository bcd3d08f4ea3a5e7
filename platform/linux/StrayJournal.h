// A write-ahead log beside a store file that does not belong to it, set aside before SQLite sees
// it.
#pragma once

#include <string>

namespace orvane {

// `target` is the file a store's path leads to, its header in rollback-journal mode. SQLite applies
// a non-empty <target>-wal found beside such a file at its next open, although no WAL belongs to
// it (one copied in from another copy of the file, say), so it is renamed first, never replacing
// anything: to <target>-wal.stray, else the first free one of .stray.2, .stray.3, ..., its -shm
// going to the same name with -shm in place of -wal. `keptAs` is where it went, or empty when
// there was none. False, with nothing renamed, when the log could not be moved.
bool SetAsideStrayJournal(const std::string& target, std::string& keptAs);

}  // namespace orvane
