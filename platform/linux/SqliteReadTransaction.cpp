// The user's store's read transaction: one connection holding a shared lock from the first read to
// the end, which the keys opened meanwhile borrow for reading.
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/linux/SqliteRegistry.h"
#include "platform/linux/StoreFile.h"
#include "platform/linux/StoreLayout.h"
#include "platform/linux/StoreRows.h"

namespace orvane {

RegStatus SqliteRegistry::BeginReadTransaction() {
    if (transaction_) {
        return kRegInvalidParameter;
    }
    Connection db;
    std::optional<ConnectionOrigin> origin;
    const RegStatus opened = OpenStore(*user_, db, origin);
    // Nothing to read is no failure: the reads that follow find nothing, as without a transaction.
    // A path that can never lead to a file (a file where one of its folders must be) is one: an
    // empty list would hide that the accounts are kept somewhere else.
    if (opened == kRegNotFound) {
        struct stat info {};
        const bool underAFile = ::stat(user_->file.c_str(), &info) != 0 && errno == ENOTDIR;
        return underAFile ? Noted(kCurrentUser, u"", false, kRegNotFound) : kRegOk;
    }
    if (opened != kRegOk) {
        return Noted(kCurrentUser, u"", false, opened);
    }
    // The first read takes the shared lock that the transaction holds to its end.
    Layout layout = Layout::Foreign;
    RegStatus status = Exec(db.get(), "BEGIN");
    if (status == kRegOk) {
        status = ReadLayout(db.get(), layout);
    }
    if (status == kRegOk && layout == Layout::Foreign) {
        status = kRegBadDatabase;
    }
    if (status != kRegOk) {
        return Noted(kCurrentUser, u"", false, status);
    }
    // A file without tables has no keys to borrow the connection for: each read finds nothing.
    if (layout == Layout::Empty) {
        Exec(db.get(), "COMMIT");
        return kRegOk;
    }
    transaction_ = std::move(db);
    transactionOrigin_ = std::move(origin);
    transactionWrites_ = false;
    return kRegOk;
}

RegStatus SqliteRegistry::EndReadTransaction() {
    // No transaction was begun for a store that was not there, or empty.
    if (!transaction_) {
        return kRegOk;
    }
    if (transactionWrites_) {
        return kRegInvalidHandle;
    }
    return EndWriteTransaction();
}

}  // namespace orvane
