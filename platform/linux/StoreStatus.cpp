// SQLite's result codes as the registry's statuses.
#include "platform/linux/StoreStatus.h"

#include <sqlite3.h>

namespace orvane {

RegStatus StatusOf(int sqliteStatus) {
    switch (sqliteStatus & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return kRegOk;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kRegBusy;
        case SQLITE_IOERR:
            return kRegIoFailed;
        case SQLITE_FULL:
            return kRegDiskFull;
        case SQLITE_NOMEM:
            return kRegNotEnoughMemory;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return kRegAccessDenied;
        default:  // damaged, not a database, or a layout other than ours
            return kRegBadDatabase;
    }
}

}  // namespace orvane
