// The registry operations on two SQLite database files, one per root: which file and connection
// serve each key, the user's store's write and read transactions, whose connection the keys opened
// in them borrow, and what each operation failed with.
#include "platform/linux/SqliteRegistry.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Utf8.h"
#include "platform/linux/RealPath.h"
#include "platform/linux/RegistryAdvice.h"
#include "platform/linux/StoreConnection.h"
#include "platform/linux/StoreFile.h"
#include "platform/linux/StoreLayout.h"
#include "platform/linux/StoreRows.h"

namespace orvane {

void SqliteRegistry::Closer::operator()(sqlite3* db) const {
    // Rolls back a transaction still open.
    if (owner) sqlite3_close_v2(db);
}

SqliteRegistry::SqliteRegistry(std::string userStore, std::string machineStore)
    // The user's store is private to the user; the machine's is read by every user.
    : user_{std::move(userStore), 0700, 0600, true},
      machine_{std::move(machineStore), 0755, 0644, false} {}

SqliteRegistry::~SqliteRegistry() = default;

const StoreFile* SqliteRegistry::StoreFor(RegKey root) const {
    if (root == kCurrentUser) {
        return &user_;
    }
    if (root == kLocalMachine) {
        return &machine_;
    }
    return nullptr;
}

KeptConnection& SqliteRegistry::KeptFor(const StoreFile& store) {
    return &store == &user_ ? userKept_ : machineKept_;
}

// Only the user's store tells of a journal set aside on the way.
RegStatus SqliteRegistry::OpenStore(const StoreFile& store, Connection& connection) {
    ConnectionOrigin kept;
    if (sqlite3* db = KeptFor(store).Take(store.file, kept)) {
        connection.db.reset(db);
        connection.origin = std::move(kept);
        return kRegOk;
    }
    sqlite3* db = nullptr;
    std::string keptAs;
    const RegStatus status = OpenStoreFile(store.file, wait_, db, keptAs, connection.origin);
    connection.db.reset(db);
    if (!keptAs.empty() && &store == &user_) {
        strayJournalKeptAs_ = keptAs;
    }
    return status;
}

RegStatus SqliteRegistry::OpenToWrite(const StoreFile& store, Connection& connection) {
    if (store.file.empty() || !MakeStoreFile(store.file, store.folderMode, store.fileMode)) {
        return kRegAccessDenied;
    }
    if (const RegStatus opened = OpenStore(store, connection); opened != kRegOk) {
        return opened == kRegNotFound ? kRegAccessDenied : opened;
    }
    bool empty = false;
    if (const RegStatus status = BeginWrite(store, connection.db.get(), empty); status != kRegOk) {
        return status;
    }
    return empty ? Exec(connection.db.get(), kSchema) : kRegOk;
}

RegStatus SqliteRegistry::OpenToRead(const StoreFile& store, Connection& connection,
                                     Layout& layout) {
    RegStatus status = OpenStore(store, connection);
    if (status == kRegOk) {
        status = Exec(connection.db.get(), "BEGIN");
    }
    return status == kRegOk ? ReadLayout(connection.db.get(), layout) : status;
}

void SqliteRegistry::KeepForNext(const StoreFile& store, Connection& connection) {
    if (connection.origin && connection.db.get_deleter().owner) {
        KeptFor(store).Keep(connection.db.release(), std::move(*connection.origin));
    }
    connection.origin.reset();
    connection.db.reset();
}

RegKey SqliteRegistry::Remember(OpenedKey opened) {
    do {
        ++lastKey_;
    } while (lastKey_ == kNoKey || lastKey_ == kCurrentUser || lastKey_ == kLocalMachine ||
             keys_.count(lastKey_) != 0);
    keys_.emplace(lastKey_, std::move(opened));
    return lastKey_;
}

RegStatus SqliteRegistry::OpenKey(RegKey root, const std::u16string& path, RegKey& key) {
    return Noted(root, path, false, DoOpenKey(root, path, false, key));
}

RegStatus SqliteRegistry::CreateKey(RegKey root, const std::u16string& path, RegKey& key) {
    return Noted(root, path, true, DoOpenKey(root, path, true, key));
}

RegStatus SqliteRegistry::QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                                     std::uint8_t* data, std::uint32_t& size) {
    return NotedFor(key, false, DoQueryValue(key, name, type, data, size));
}

RegStatus SqliteRegistry::SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                                   const std::uint8_t* data, std::uint32_t size) {
    return NotedFor(key, true, DoSetValue(key, name, type, data, size));
}

RegStatus SqliteRegistry::DeleteKey(RegKey root, const std::u16string& path) {
    return Noted(root, path, true, DoDeleteKey(root, path));
}

RegStatus SqliteRegistry::Noted(RegKey root, const std::u16string& path, bool writing,
                                RegStatus status) {
    if (status != kRegOk && status != kRegNotFound && status != kRegMoreData) {
        lastFailure_ = RegFailure{root, path, status, writing};
    }
    return status;
}

RegStatus SqliteRegistry::NotedFor(RegKey key, bool writing, RegStatus status) {
    const auto opened = keys_.find(key);
    const RegKey root = opened == keys_.end() ? kNoKey : opened->second.root;
    const std::u16string path =
        opened == keys_.end() ? std::u16string() : NameFromUtf8(opened->second.path);
    return Noted(root, path, writing, status);
}

RegFailure SqliteRegistry::LastFailure() const { return lastFailure_; }

RegStatus SqliteRegistry::DoOpenKey(RegKey root, const std::u16string& path, bool create,
                                    RegKey& key) {
    key = kNoKey;
    const StoreFile* store = StoreFor(root);
    if (store == nullptr) {
        return kRegInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names) {
        return kRegInvalidParameter;
    }
    const bool inTransaction = transaction_.db && root == kCurrentUser;
    if (inTransaction && create && !transactionWrites_) {
        return kRegAccessDenied;
    }
    Connection connection;
    Layout layout = Layout::Ours;
    if (inTransaction) {
        connection.db = std::unique_ptr<sqlite3, Closer>(transaction_.db.get(), Closer{false});
    } else {
        // A key to write takes the write lock now, so that the key and the values set on it
        // commit together; a key to read holds a shared lock from its first read to CloseKey, and
        // no file yet is an empty root to it: a read creates nothing.
        RegStatus status =
            create ? OpenToWrite(*store, connection) : OpenToRead(*store, connection, layout);
        if (status == kRegOk && layout == Layout::Foreign) {
            status = kRegBadDatabase;
        }
        if (status != kRegOk) {
            return status;
        }
    }
    const bool empty = layout == Layout::Empty;
    std::string stored;
    sqlite3* db = connection.db.get();
    const RegStatus found = create           ? CreateMissingKeys(db, *names, stored)
                            : names->empty() ? kRegOk
                            : empty          ? kRegNotFound
                                             : FindKey(db, JoinedPath(*names), stored);
    if (found != kRegOk) {
        return found;
    }
    key = Remember(OpenedKey{std::move(connection), stored, create, empty, root, inTransaction});
    return kRegOk;
}

RegStatus SqliteRegistry::DoQueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                                       std::uint8_t* data, std::uint32_t& size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kRegInvalidHandle;
    }
    const std::optional<std::string> valueName = ToUtf8(name, Utf8Mode::Text);
    if (!valueName || opened->second.empty) {
        return kRegNotFound;
    }
    return ReadValueRow(opened->second.connection.db.get(), opened->second.path, *valueName, type,
                        data, size);
}

RegStatus SqliteRegistry::DoSetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                                     const std::uint8_t* data, std::uint32_t size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kRegInvalidHandle;
    }
    if (!opened->second.writable) {
        return kRegAccessDenied;
    }
    const std::optional<std::string> valueName = ToUtf8(name, Utf8Mode::Text);
    if (!valueName || (data == nullptr && size > 0)) {
        return kRegInvalidParameter;
    }
    return WriteValueRow(opened->second.connection.db.get(), opened->second.path, *valueName, type,
                         data, size);
}

RegStatus SqliteRegistry::DeleteValue(RegKey key, const std::u16string& name) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kRegInvalidHandle;
    }
    if (!opened->second.writable) {
        return NotedFor(key, true, kRegAccessDenied);
    }
    const std::optional<std::string> valueName = ToUtf8(name, Utf8Mode::Text);
    if (!valueName) {
        return kRegNotFound;
    }
    return NotedFor(
        key, true,
        DeleteValueRow(opened->second.connection.db.get(), opened->second.path, *valueName));
}

RegStatus SqliteRegistry::QueryKeyCounts(RegKey key, std::uint32_t& subkeys,
                                         std::uint32_t& values) {
    subkeys = values = 0;
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kRegInvalidHandle;
    }
    if (opened->second.empty) {
        return kRegOk;
    }
    return NotedFor(
        key, false,
        CountKeyRows(opened->second.connection.db.get(), opened->second.path, subkeys, values));
}

void SqliteRegistry::CloseKey(RegKey key) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return;
    }
    // A commit that fails (the lock not granted in time, a full disk) drops the write whole. A
    // key of the open transaction leaves that to its end.
    OpenedKey& closing = opened->second;
    if (!closing.inTransaction) {
        sqlite3* db = closing.connection.db.get();
        if (const RegStatus status = Exec(db, "COMMIT"); status != kRegOk) {
            NotedFor(key, closing.writable, status);
            Exec(db, "ROLLBACK");
        } else if (const StoreFile* store = StoreFor(closing.root)) {
            KeepForNext(*store, closing.connection);
        }
    }
    keys_.erase(opened);
}

RegStatus SqliteRegistry::DoDeleteKey(RegKey root, const std::u16string& path) {
    const StoreFile* store = StoreFor(root);
    if (store == nullptr) {
        return kRegInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names || names->empty()) {
        return kRegInvalidParameter;
    }
    if (transaction_.db && root == kCurrentUser) {
        return transactionWrites_ ? DeleteKeyRows(transaction_.db.get(), *names) : kRegAccessDenied;
    }
    Connection connection;
    if (const RegStatus opened = OpenStore(*store, connection); opened != kRegOk) {
        return opened;
    }
    sqlite3* db = connection.db.get();
    bool empty = false;
    if (const RegStatus status = BeginWrite(*store, db, empty); status != kRegOk) {
        return status;
    }
    if (empty) {
        return kRegNotFound;
    }
    if (const RegStatus status = DeleteKeyRows(db, *names); status != kRegOk) {
        return status;
    }
    const RegStatus committed = Exec(db, "COMMIT");
    if (committed == kRegOk) {
        KeepForNext(*store, connection);
    }
    return committed;
}

StoreCheck SqliteRegistry::CheckUserStore() {
    setAsideFrom_.clear();
    setAsideTo_.clear();
    strayJournalKeptAs_.clear();
    // The check at start looks at the file as a new opening does, header and log first.
    userKept_.Close();
    const std::string& file = user_.file;
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0) {
        if (file.empty() || errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        // A folder on the way that the user may not search, say.
        Noted(kCurrentUser, u"", false, kRegAccessDenied);
        return {StoreCondition::Unreadable, {}, {}};
    }
    if (!S_ISREG(info.st_mode)) {
        return {StoreCondition::Foreign, NameFromUtf8(file), {}};
    }
    // An empty file is an empty database: one made for this store, or left by a first write
    // that did not get further.
    if (info.st_size == 0) {
        return {};
    }
    StoreCheck check;
    Connection connection;
    Layout layout = Layout::Foreign;
    RegStatus status = OpenToRead(user_, connection, layout);
    check.strayJournalKeptAs = NameFromUtf8(strayJournalKeptAs_);
    if (status == kRegOk && layout == Layout::Foreign) {
        check.condition = StoreCondition::Foreign;
        check.path = NameFromUtf8(file);
        return check;
    }
    if (status == kRegOk) {
        status = IntegrityCheck(connection.db.get());
    }
    if (status == kRegOk && layout == Layout::Ours) {
        status = CheckValueRows(connection.db.get());
    }
    if (status == kRegOk) {
        // The reads of the start that follow find the file's pages already at hand.
        if (Exec(connection.db.get(), "COMMIT") == kRegOk) KeepForNext(user_, connection);
        return check;
    }
    if (status != kRegBadDatabase) {
        Noted(kCurrentUser, u"", false, status);
        check.condition = StoreCondition::Unreadable;
        return check;
    }
    // The rules apply to the file a link leads to: that file is the one kept aside.
    const std::optional<std::string> target = RealPath(file);
    if (!target) {
        Noted(kCurrentUser, u"", false, kRegAccessDenied);
        check.condition = StoreCondition::Unreadable;
        return check;
    }
    setAsideFrom_ = *target;
    setAsideTo_ = SetAsidePath(*target);
    check.condition = StoreCondition::Damaged;
    check.path = NameFromUtf8(setAsideTo_);
    return check;
}

bool SqliteRegistry::SetAsideUserStore() {
    if (setAsideFrom_.empty() || !keys_.empty()) {
        return false;
    }
    // Nothing is ever written through a connection to the file kept aside.
    userKept_.Close();
    int error = 0;
    if (MoveWithCompanions(setAsideFrom_, setAsideTo_, error)) {
        setAsideFrom_.clear();
        return true;
    }
    Noted(kCurrentUser, u"", true,
          error == EACCES || error == EPERM || error == EROFS ? kRegAccessDenied : kRegCannotWrite);
    return false;
}

std::u16string SqliteRegistry::FailureAdvice(const RegFailure& failure) const {
    // With no failure noted (a folder on the way that could not be made, say), the user's file
    // is the one to look at.
    const StoreFile* store = StoreFor(failure.status == kRegOk ? kCurrentUser : failure.root);
    const std::u16string file =
        store == nullptr || store->file.empty() ? std::u16string() : NameFromUtf8(store->file);
    return StoreFailureAdvice(file, failure);
}

std::u16string SqliteRegistry::ForeignStoreAdvice(const std::u16string& file) const {
    return orvane::ForeignStoreAdvice(file);
}

RegStatus SqliteRegistry::BeginWriteTransaction() { return BeginTransaction(true); }

RegStatus SqliteRegistry::BeginReadTransaction() { return BeginTransaction(false); }

// One connection to the user's store whose lock (the write lock, or the shared one its first read
// takes) is held from the begin to the end.
RegStatus SqliteRegistry::BeginTransaction(bool writes) {
    if (transaction_.db) {
        return kRegInvalidParameter;
    }
    Connection connection;
    Layout layout = Layout::Ours;
    RegStatus status =
        writes ? OpenToWrite(user_, connection) : OpenToRead(user_, connection, layout);
    // Nothing to read is no failure: the reads that follow find nothing, as without a transaction.
    // A path that can never lead to a file (a file where one of its folders must be) is one: an
    // empty list would hide that the accounts are kept somewhere else.
    if (!writes && status == kRegNotFound) {
        struct stat info {};
        const bool underAFile = ::stat(user_.file.c_str(), &info) != 0 && errno == ENOTDIR;
        return underAFile ? Noted(kCurrentUser, u"", false, kRegNotFound) : kRegOk;
    }
    if (status == kRegOk && layout == Layout::Foreign) {
        status = kRegBadDatabase;
    }
    // Noted, so that the advice names the cause: a store that may not be written, say.
    if (status != kRegOk) {
        return Noted(kCurrentUser, u"", writes, status);
    }
    // A file without tables has no keys to borrow the connection for: each read finds nothing.
    if (layout == Layout::Empty) {
        Exec(connection.db.get(), "COMMIT");
        return kRegOk;
    }
    transaction_ = std::move(connection);
    transactionWrites_ = writes;
    return kRegOk;
}

RegStatus SqliteRegistry::EndWriteTransaction() {
    if (!transaction_.db) {
        return kRegInvalidHandle;
    }
    // Keys left open would outlive the connection they borrow.
    std::erase_if(keys_, [](const auto& entry) { return entry.second.inTransaction; });
    const RegStatus status = Exec(transaction_.db.get(), "COMMIT");
    if (status != kRegOk) {
        Exec(transaction_.db.get(), "ROLLBACK");
    } else {
        KeepForNext(user_, transaction_);
    }
    transaction_ = Connection();
    return status;
}

RegStatus SqliteRegistry::EndReadTransaction() {
    // No transaction was begun for a store that was not there, or empty.
    if (!transaction_.db) {
        return kRegOk;
    }
    if (transactionWrites_) {
        return kRegInvalidHandle;
    }
    return EndWriteTransaction();
}

}  // namespace orvane
