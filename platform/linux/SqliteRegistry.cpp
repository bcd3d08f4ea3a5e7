// The registry operations on two SQLite database files, one per root: which file and connection
// serve each key, and what each operation failed with.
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

void SqliteRegistry::ConnectionCloser::operator()(sqlite3* db) const {
    // Rolls back a transaction still open.
    if (owner) sqlite3_close_v2(db);
}

// Only the user's store tells of a journal set aside on the way.
RegStatus SqliteRegistry::OpenStore(const StoreFile& store, Connection& connection,
                                    std::optional<ConnectionOrigin>& origin) {
    ConnectionOrigin kept;
    if (sqlite3* db = KeptFor(store).Take(store.file, kept)) {
        connection.reset(db);
        origin = std::move(kept);
        return kRegOk;
    }
    sqlite3* db = nullptr;
    std::string keptAs;
    const RegStatus status = OpenStoreFile(store.file, wait_, db, keptAs, origin);
    connection.reset(db);
    if (!keptAs.empty() && &store == user_.get()) {
        strayJournalKeptAs_ = keptAs;
    }
    return status;
}

void SqliteRegistry::KeepForNext(const StoreFile& store, Connection& db,
                                 std::optional<ConnectionOrigin>& origin) {
    if (origin && db.get_deleter().owner) {
        KeptFor(store).Keep(db.release(), std::move(*origin));
    }
    origin.reset();
    db.reset();
}

// Makes the file where it is missing, opens it, takes its write lock once it passed the checks of
// every write, and sets up the tables of an empty file.
RegStatus SqliteRegistry::OpenToWrite(const StoreFile& store, Connection& db,
                                      std::optional<ConnectionOrigin>& origin) {
    if (store.file.empty() || !MakeStoreFile(store.file, store.folderMode, store.fileMode)) {
        return kRegAccessDenied;
    }
    if (const RegStatus opened = OpenStore(store, db, origin); opened != kRegOk) {
        return opened == kRegNotFound ? kRegAccessDenied : opened;
    }
    bool empty = false;
    if (const RegStatus status = BeginWrite(store, db.get(), empty); status != kRegOk) {
        return status;
    }
    if (empty) {
        if (const RegStatus status = Exec(db.get(), kSchema); status != kRegOk) {
            return status;
        }
    }
    return kRegOk;
}

SqliteRegistry::SqliteRegistry(std::string userStore, std::string machineStore)
    // The user's store is private to the user; the machine's is read by every user.
    : user_(std::make_unique<StoreFile>(StoreFile{std::move(userStore), 0700, 0600, true})),
      machine_(std::make_unique<StoreFile>(StoreFile{std::move(machineStore), 0755, 0644, false})) {
}

SqliteRegistry::~SqliteRegistry() = default;

const StoreFile* SqliteRegistry::StoreFor(RegKey root) const {
    if (root == kCurrentUser) {
        return user_.get();
    }
    if (root == kLocalMachine) {
        return machine_.get();
    }
    return nullptr;
}

KeptConnection& SqliteRegistry::KeptFor(const StoreFile& store) {
    return &store == user_.get() ? userKept_ : machineKept_;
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
    return Noted(root, path, false, DoOpenKey(root, path, key));
}

RegStatus SqliteRegistry::CreateKey(RegKey root, const std::u16string& path, RegKey& key) {
    return Noted(root, path, true, DoCreateKey(root, path, key));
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

RegStatus SqliteRegistry::DoOpenKey(RegKey root, const std::u16string& path, RegKey& key) {
    key = kNoKey;
    const StoreFile* store = StoreFor(root);
    if (store == nullptr) {
        return kRegInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names) {
        return kRegInvalidParameter;
    }
    if (transaction_ && root == kCurrentUser) return OpenInTransaction(*names, false, key);
    // No file yet is an empty root: a read creates nothing.
    Connection db;
    std::optional<ConnectionOrigin> origin;
    if (const RegStatus opened = OpenStore(*store, db, origin); opened != kRegOk) {
        return opened;
    }
    // The transaction holds a shared lock from the first read to CloseKey.
    Layout layout = Layout::Foreign;
    if (const RegStatus status = Exec(db.get(), "BEGIN"); status != kRegOk) {
        return status;
    }
    if (const RegStatus status = ReadLayout(db.get(), layout); status != kRegOk) {
        return status;
    }
    if (layout == Layout::Foreign) {
        return kRegBadDatabase;
    }
    const bool empty = layout == Layout::Empty;
    const std::string wanted = JoinedPath(*names);
    std::string stored;
    if (!wanted.empty()) {
        if (empty) {
            return kRegNotFound;
        }
        if (const RegStatus found = FindKey(db.get(), wanted, stored); found != kRegOk) {
            return found;
        }
    }
    key = Remember(OpenedKey{std::move(db), stored, false, empty, root, false, std::move(origin)});
    return kRegOk;
}

RegStatus SqliteRegistry::DoCreateKey(RegKey root, const std::u16string& path, RegKey& key) {
    key = kNoKey;
    const StoreFile* store = StoreFor(root);
    if (store == nullptr) {
        return kRegInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names) {
        return kRegInvalidParameter;
    }
    if (transaction_ && root == kCurrentUser) return OpenInTransaction(*names, true, key);
    // Takes the write lock now, so that the key and the values set on it commit together.
    Connection db;
    std::optional<ConnectionOrigin> origin;
    if (const RegStatus status = OpenToWrite(*store, db, origin); status != kRegOk) {
        return status;
    }
    std::string stored;
    if (const RegStatus status = CreateMissingKeys(db.get(), *names, stored); status != kRegOk) {
        return status;
    }
    key = Remember(OpenedKey{std::move(db), stored, true, false, root, false, std::move(origin)});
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
    return ReadValueRow(opened->second.db.get(), opened->second.path, *valueName, type, data, size);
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
    return WriteValueRow(opened->second.db.get(), opened->second.path, *valueName, type, data,
                         size);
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
    return NotedFor(key, true,
                    DeleteValueRow(opened->second.db.get(), opened->second.path, *valueName));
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
    return NotedFor(key, false,
                    CountKeyRows(opened->second.db.get(), opened->second.path, subkeys, values));
}

void SqliteRegistry::CloseKey(RegKey key) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return;
    }
    // A commit that fails (the lock not granted in time, a full disk) drops the write whole. A
    // key of the open write transaction leaves that to its end.
    OpenedKey& closing = opened->second;
    if (!closing.inTransaction) {
        if (const RegStatus status = Exec(closing.db.get(), "COMMIT"); status != kRegOk) {
            NotedFor(key, closing.writable, status);
            Exec(closing.db.get(), "ROLLBACK");
        } else if (const StoreFile* store = StoreFor(closing.root)) {
            KeepForNext(*store, closing.db, closing.origin);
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
    if (transaction_ && root == kCurrentUser) {
        return transactionWrites_ ? DeleteKeyRows(transaction_.get(), *names) : kRegAccessDenied;
    }
    Connection db;
    std::optional<ConnectionOrigin> origin;
    if (const RegStatus opened = OpenStore(*store, db, origin); opened != kRegOk) {
        return opened;
    }
    bool empty = false;
    if (const RegStatus status = BeginWrite(*store, db.get(), empty); status != kRegOk) {
        return status;
    }
    if (empty) {
        return kRegNotFound;
    }
    if (const RegStatus status = DeleteKeyRows(db.get(), *names); status != kRegOk) {
        return status;
    }
    const RegStatus committed = Exec(db.get(), "COMMIT");
    if (committed == kRegOk) {
        KeepForNext(*store, db, origin);
    }
    return committed;
}

StoreCheck SqliteRegistry::CheckUserStore() {
    setAsideFrom_.clear();
    setAsideTo_.clear();
    strayJournalKeptAs_.clear();
    // The check at start looks at the file as a new opening does, header and log first.
    userKept_.Close();
    const std::string& file = user_->file;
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
    Connection db;
    std::optional<ConnectionOrigin> origin;
    RegStatus status = OpenStore(*user_, db, origin);
    check.strayJournalKeptAs = NameFromUtf8(strayJournalKeptAs_);
    Layout layout = Layout::Foreign;
    if (status == kRegOk) {
        status = Exec(db.get(), "BEGIN");
    }
    if (status == kRegOk) {
        status = ReadLayout(db.get(), layout);
    }
    if (status == kRegOk && layout == Layout::Foreign) {
        check.condition = StoreCondition::Foreign;
        check.path = NameFromUtf8(file);
        return check;
    }
    if (status == kRegOk) {
        status = IntegrityCheck(db.get());
    }
    if (status == kRegOk && layout == Layout::Ours) {
        status = CheckValueRows(db.get());
    }
    if (status == kRegOk) {
        // The reads of the start that follow find the file's pages already at hand.
        if (Exec(db.get(), "COMMIT") == kRegOk) KeepForNext(*user_, db, origin);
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

}  // namespace orvane
