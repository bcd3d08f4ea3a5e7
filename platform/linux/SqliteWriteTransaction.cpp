// The user's store's write transaction: one connection whose lock is held from the begin to the
// end, which the keys opened meanwhile borrow.
#include <sqlite3.h>

#include <optional>
#include <utility>

#include "platform/linux/SqliteRegistry.h"
#include "platform/linux/StoreRows.h"

namespace orvane {

RegStatus SqliteRegistry::BeginWriteTransaction() {
    if (transaction_) {
        return kRegInvalidParameter;
    }
    Connection db;
    std::optional<ConnectionOrigin> origin;
    // Noted, so that the advice names the cause: a store that may not be written, say.
    if (const RegStatus status = OpenToWrite(*user_, db, origin); status != kRegOk) {
        return Noted(kCurrentUser, u"", true, status);
    }
    transaction_ = std::move(db);
    transactionOrigin_ = std::move(origin);
    transactionWrites_ = true;
    return kRegOk;
}

RegStatus SqliteRegistry::OpenInTransaction(const std::vector<std::string>& names, bool create,
                                            RegKey& key) {
    if (create && !transactionWrites_) {
        return kRegAccessDenied;
    }
    sqlite3* db = transaction_.get();
    std::string stored;
    const RegStatus status =
        create ? CreateMissingKeys(db, names, stored)
               : (names.empty() ? kRegOk : FindKey(db, JoinedPath(names), stored));
    if (status != kRegOk) {
        return status;
    }
    key = Remember(OpenedKey{Connection(db, ConnectionCloser{false}), stored, create, false,
                             kCurrentUser, true, std::nullopt});
    return kRegOk;
}

RegStatus SqliteRegistry::EndWriteTransaction() {
    if (!transaction_) {
        return kRegInvalidHandle;
    }
    // Keys left open would outlive the connection they borrow.
    std::erase_if(keys_, [](const auto& entry) { return entry.second.inTransaction; });
    const RegStatus status = Exec(transaction_.get(), "COMMIT");
    if (status != kRegOk) {
        Exec(transaction_.get(), "ROLLBACK");
    } else {
        KeepForNext(*user_, transaction_, transactionOrigin_);
    }
    transaction_.reset();
    transactionOrigin_.reset();
    return status;
}

}  // namespace orvane
