// The registry operations on two SQLite database files, one per root.
#include "platform/linux/SqliteRegistry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/StoreFileHeader.h"
#include "platform/linux/Utf8.h"

namespace orvane {

namespace {

// Statuses as the Windows registry gives them, so that both backends fail alike. Only
// kFileNotFound says that something is not there.
constexpr RegStatus kFileNotFound = kRegNotFound;
constexpr RegStatus kAccessDenied = 5;
constexpr RegStatus kInvalidHandle = 6;
constexpr RegStatus kNotEnoughMemory = 8;
constexpr RegStatus kLockViolation = 33;
constexpr RegStatus kInvalidParameter = 87;
constexpr RegStatus kDiskFull = 112;
constexpr RegStatus kMoreData = kRegMoreData;
constexpr RegStatus kBadDatabase = 1009;
constexpr RegStatus kCannotWrite = 1013;
constexpr RegStatus kIoFailed = 1016;

// The registry's REG_NONE: the type reported for data that holds no bytes.
constexpr std::uint32_t kRegNone = 0;

// Long enough to wait out another process's short write, short enough not to hang the GUI. All
// waits share one such span, and the next span opens only once kLockWaitPeriod has passed since
// the last one opened: a start, whose operations follow each other closely, waits 5 s at most in
// all, however many statements meet the lock.
constexpr auto kLockWaitSpan = std::chrono::seconds(5);
constexpr auto kLockWaitPeriod = std::chrono::seconds(10);
constexpr auto kLockRetryPause = std::chrono::milliseconds(10);

// PRAGMA user_version of the layout below; a file with another version is left alone.
constexpr int kFormatVersion = 1;

constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys (
    path   TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
    parent TEXT COLLATE NOCASE REFERENCES reg_keys (path),
    CHECK ((path = '') = (parent IS NULL))
);
CREATE INDEX IF NOT EXISTS reg_keys_parent ON reg_keys (parent);
CREATE TABLE IF NOT EXISTS reg_values (
    key  TEXT NOT NULL COLLATE NOCASE REFERENCES reg_keys (path),
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL CHECK (type BETWEEN 0 AND 4294967295),
    data BLOB NOT NULL CHECK (typeof(data) = 'blob'),
    PRIMARY KEY (key, name)
);
INSERT OR IGNORE INTO reg_keys (path, parent) VALUES ('', NULL);
PRAGMA user_version = 1;
)sql";

// Splits a key path into its names; the empty path is the root. An empty name (a leading,
// trailing or doubled backslash) makes the path invalid.
std::optional<std::vector<std::string>> SplitPath(const std::u16string& path) {
    std::optional<std::string> text = TextToUtf8(path);
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    if (text->empty()) {
        return names;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text->find('\\', start);
        std::string name = text->substr(start, end - start);
        if (name.empty()) {
            return std::nullopt;
        }
        names.push_back(std::move(name));
        if (end == std::string::npos) {
            return names;
        }
        start = end + 1;
    }
}

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + '\\' + name;
}

// The names of a split key path joined again: the path as the store spells its keys.
std::string JoinedPath(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) path = ChildPath(path, name);
    return path;
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        prepared_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (prepared_ != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Bind(int index, const std::string& text) {
        return stmt_ != nullptr &&
               sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool Bind(int index, std::int64_t number) {
        return stmt_ != nullptr && sqlite3_bind_int64(stmt_, index, number) == SQLITE_OK;
    }
    bool BindBlob(int index, const std::uint8_t* data, std::uint32_t size) {
        if (stmt_ == nullptr) {
            return false;
        }
        // A null pointer would bind NULL, not an empty blob.
        const int status = size == 0
                               ? sqlite3_bind_zeroblob(stmt_, index, 0)
                               : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
        return status == SQLITE_OK;
    }
    // SQLITE_ROW, SQLITE_DONE or an error; a statement that could not be prepared gives the
    // reason (a busy or unreadable file is no damaged one).
    int Step() {
        if (stmt_ == nullptr) return prepared_ != SQLITE_OK ? prepared_ : SQLITE_ERROR;
        return sqlite3_step(stmt_);
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepared_ = SQLITE_OK;
};

RegStatus StatusOf(int sqliteStatus) {
    switch (sqliteStatus & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return kRegOk;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kLockViolation;
        case SQLITE_IOERR:
            return kIoFailed;
        case SQLITE_FULL:
            return kDiskFull;
        case SQLITE_NOMEM:
            return kNotEnoughMemory;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return kAccessDenied;
        default:  // damaged, not a database, or a layout other than ours
            return kBadDatabase;
    }
}

RegStatus Exec(sqlite3* db, const char* sql) {
    return StatusOf(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// The stored spelling of a key path in `stored`; kFileNotFound when the key does not exist.
RegStatus FindKey(sqlite3* db, const std::string& path, std::string& stored) {
    Statement find(db, "SELECT path FROM reg_keys WHERE path = ?1");
    if (!find.Bind(1, path)) {
        return StatusOf(sqlite3_errcode(db));
    }
    const int status = find.Step();
    if (status == SQLITE_DONE) {
        return kFileNotFound;
    }
    if (status != SQLITE_ROW) {
        return StatusOf(status);
    }
    const auto* text = sqlite3_column_text(find.get(), 0);
    const int length = sqlite3_column_bytes(find.get(), 0);
    stored = text == nullptr ? std::string()
                             : std::string(reinterpret_cast<const char*>(text),
                                           static_cast<std::size_t>(length));
    return kRegOk;
}

RegStatus HasSubkeys(sqlite3* db, const std::string& path, bool& hasSubkeys) {
    Statement find(db, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
    if (!find.Bind(1, path)) {
        return StatusOf(sqlite3_errcode(db));
    }
    const int status = find.Step();
    hasSubkeys = status == SQLITE_ROW;
    return status == SQLITE_ROW || status == SQLITE_DONE ? kRegOk : StatusOf(status);
}

// What a database file holds, as far as this store is concerned.
enum class Layout {
    Empty,    // no tables at all and user_version 0: ours to set up on the first write
    Ours,     // our tables at our version
    Later,    // a later version of ours: read, never written
    Foreign,  // anything else
};

RegStatus ReadNumber(sqlite3* db, const char* sql, std::int64_t& number) {
    Statement query(db, sql);
    const int status = query.Step();
    if (status != SQLITE_ROW) {
        return StatusOf(status == SQLITE_DONE ? SQLITE_ERROR : status);
    }
    number = sqlite3_column_int64(query.get(), 0);
    return kRegOk;
}

RegStatus ReadLayout(sqlite3* db, Layout& layout) {
    std::int64_t version = 0;
    std::int64_t tables = 0;
    std::int64_t ours = 0;
    RegStatus status = ReadNumber(db, "PRAGMA user_version", version);
    if (status == kRegOk) {
        status = ReadNumber(db, "SELECT count(*) FROM sqlite_master", tables);
    }
    if (status == kRegOk) {
        status = ReadNumber(db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                            "name IN ('reg_keys', 'reg_values')",
                            ours);
    }
    if (status != kRegOk) {
        return status;
    }
    if (tables == 0 && version == 0) {
        layout = Layout::Empty;
    } else if (version > kFormatVersion && ours == 2) {
        layout = Layout::Later;
    } else if (version == kFormatVersion && ours == 2) {
        layout = Layout::Ours;
    } else {
        layout = Layout::Foreign;
    }
    return kRegOk;
}

// Copies the `size` bytes of the data of reg_values row `row` into `data`.
int ReadBlob(sqlite3* db, std::int64_t row, std::uint8_t* data, std::uint32_t size) {
    sqlite3_blob* blob = nullptr;
    int status = sqlite3_blob_open(db, "main", "reg_values", "data", row, 0, &blob);
    if (status == SQLITE_OK) {
        status = sqlite3_blob_read(blob, data, static_cast<int>(size), 0);
    }
    sqlite3_blob_close(blob);
    return status;
}

// kRegOk when SQLite's integrity check passes; kBadDatabase when it finds damage. The quick check
// would miss an index that lost rows, after which a value reads as absent. A store of a few pages
// takes well under a millisecond.
RegStatus IntegrityCheck(sqlite3* db) {
    Statement check(db, "PRAGMA integrity_check(1)");
    const int status = check.Step();
    if (status != SQLITE_ROW) {
        return StatusOf(status == SQLITE_DONE ? SQLITE_CORRUPT : status);
    }
    const auto* text = sqlite3_column_text(check.get(), 0);
    return text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0
               ? kRegOk
               : kBadDatabase;
}

// A store some other program switched to WAL, against its layout's rule, is written only once it is
// back in rollback-journal mode.
bool InWalMode(sqlite3* db) {
    Statement mode(db, "PRAGMA journal_mode");
    if (mode.Step() != SQLITE_ROW) {
        return true;
    }
    const auto* text = sqlite3_column_text(mode.get(), 0);
    return text == nullptr || std::strcmp(reinterpret_cast<const char*>(text), "wal") == 0;
}

// kBadDatabase when a row of reg_values cannot be a value at all: its type is no number from 0 to
// 4294967295 (NULL, text, a real number, bytes), which the table's checks forbid but a copy of the
// table made without them may hold. Data of any kind can be read (see QueryValue), and a key or
// name that is not text is simply never found.
RegStatus CheckValueRows(sqlite3* db) {
    Statement find(db,
                   "SELECT 1 FROM reg_values WHERE typeof(type) != 'integer' OR type < 0 OR "
                   "type > 4294967295 LIMIT 1");
    const int status = find.Step();
    if (status == SQLITE_ROW) {
        return kBadDatabase;
    }
    return status == SQLITE_DONE ? kRegOk : StatusOf(status);
}

// Switches a store that another program put in WAL mode back to the rollback journal, its log
// checkpointed into the file first. SQLite cannot do that inside a transaction, so the layout is
// read in one of its own: another program's database keeps its mode.
RegStatus LeaveWalMode(sqlite3* db) {
    Layout layout = Layout::Foreign;
    RegStatus status = Exec(db, "BEGIN");
    if (status == kRegOk) {
        status = ReadLayout(db, layout);
    }
    Exec(db, "COMMIT");
    if (status != kRegOk) {
        return status;
    }
    if (layout != Layout::Ours && layout != Layout::Empty) {
        return kAccessDenied;
    }
    Statement mode(db, "PRAGMA journal_mode = DELETE");
    const int stepped = mode.Step();
    if (stepped != SQLITE_ROW) {
        return StatusOf(stepped);
    }
    const auto* text = sqlite3_column_text(mode.get(), 0);
    return text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "delete") == 0
               ? kRegOk
               : kLockViolation;
}

// Makes every missing folder on the way to `file`. One that exists is left as it is.
bool MakeParentFolders(const std::string& file, mode_t mode) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return true;
    }
    for (std::size_t end = 1; end <= slash; ++end) {
        if (end == slash || file[end] == '/') {
            const std::string folder = file.substr(0, end);
            if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

// Creates the store file with its final mode before SQLite sees it: SQLite itself would create
// it under the umask, and its journals copy the database file's mode.
bool MakeStoreFile(const std::string& file, mode_t folderMode, mode_t fileMode) {
    if (!MakeParentFolders(file, folderMode)) {
        return false;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (fd < 0 && errno == EEXIST) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            return true;
        }
        // A symbolic link to a file not made yet: the file is made where the link leads.
        if (errno != ENOENT) {
            return false;
        }
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, fileMode);
    }
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Narrows a file that grants more than `mode` (the user's store made by hand or by an older
// version) before anything is written into it; its journal then gets the same mode.
bool NarrowMode(const std::string& file, mode_t mode) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return false;
    }
    const mode_t current = info.st_mode & 07777;
    if ((current & ~mode) == 0) {
        return true;
    }
    return ::chmod(file.c_str(), current & mode) == 0;
}

// The file a path leads to, symbolic links followed.
std::optional<std::string> TargetOf(const std::string& file) {
    char* resolved = ::realpath(file.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// The files SQLite keeps beside a database, which belong to it: a new file of the same name
// must not inherit them.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool ExistsWithCompanions(const std::string& path) {
    if (Exists(path)) return true;
    for (const char* suffix : kCompanionSuffixes) {
        if (Exists(path + suffix)) return true;
    }
    return false;
}

// Beside the file: <file>.damaged, else <file>.damaged.2, .3, ... whichever is free.
std::string SetAsidePath(const std::string& target) {
    std::string path = target + ".damaged";
    for (int n = 2; ExistsWithCompanions(path); ++n) {
        path = target + ".damaged." + std::to_string(n);
    }
    return path;
}

// Renames without replacing what is already there.
bool RenameNew(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Creates each missing key on the path; existing ones keep their first spelling. `stored` is the
// path as the store spells it.
RegStatus CreateMissingKeys(sqlite3* db, const std::vector<std::string>& names,
                            std::string& stored) {
    stored.clear();
    for (const std::string& name : names) {
        const std::string wanted = ChildPath(stored, name);
        std::string existing;
        const RegStatus found = FindKey(db, wanted, existing);
        if (found == kRegOk) {
            stored = std::move(existing);
            continue;
        }
        if (found != kFileNotFound) {
            return found;
        }
        Statement insert(db, "INSERT INTO reg_keys (path, parent) VALUES (?1, ?2)");
        if (!insert.Bind(1, wanted) || !insert.Bind(2, stored) || insert.Step() != SQLITE_DONE) {
            return kCannotWrite;
        }
        stored = wanted;
    }
    return kRegOk;
}

// Deletes a key that holds no further keys, with its values, inside the caller's transaction.
RegStatus DeleteKeyRows(sqlite3* db, const std::vector<std::string>& names) {
    std::string stored;
    if (const RegStatus found = FindKey(db, JoinedPath(names), stored); found != kRegOk) {
        return found;
    }
    bool hasSubkeys = true;
    if (const RegStatus status = HasSubkeys(db, stored, hasSubkeys); status != kRegOk) {
        return status;
    }
    if (hasSubkeys) {
        return kAccessDenied;
    }
    Statement values(db, "DELETE FROM reg_values WHERE key = ?1");
    Statement keys(db, "DELETE FROM reg_keys WHERE path = ?1");
    if (!values.Bind(1, stored) || values.Step() != SQLITE_DONE || !keys.Bind(1, stored) ||
        keys.Step() != SQLITE_DONE) {
        return kCannotWrite;
    }
    return kRegOk;
}

}  // namespace

struct SqliteRegistry::Store {
    std::string file;
    mode_t folderMode;
    mode_t fileMode;
    bool narrowMode;  // a wider existing file is narrowed before a write
};

struct SqliteRegistry::LockWait {
    std::optional<std::chrono::steady_clock::time_point> opened;
};

void SqliteRegistry::ConnectionCloser::operator()(sqlite3* db) const {
    // Rolls back a transaction still open.
    if (owner) sqlite3_close_v2(db);
}

namespace {

int WaitForLock(void* state, int) {
    auto& wait = *static_cast<std::optional<std::chrono::steady_clock::time_point>*>(state);
    const auto now = std::chrono::steady_clock::now();
    if (!wait || now >= *wait + kLockWaitPeriod) {
        wait = now;
    }
    const auto end = *wait + kLockWaitSpan;
    if (now >= end) {
        return 0;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, kLockRetryPause));
    return 1;
}

}  // namespace

// Opens an existing store; SQLite falls back to reading only when the file is write-protected.
// Opening for writing where possible lets a reader roll back what a killed writer left.
RegStatus SqliteRegistry::OpenStore(const Store& store, Connection& connection) {
    if (store.file.empty()) {
        return kFileNotFound;
    }
    // Only a file that is not there reads as an empty root; one that cannot be reached is a
    // failure.
    struct stat info {};
    if (::stat(store.file.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : kAccessDenied;
    }
    // What SQLite would get wrong is looked at first: it takes a short file of other bytes for an
    // empty database, and applies a log beside a file that has none of its own.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        switch (ReadStoreFileHeader(store.file)) {
            case StoreFileHeader::Unreadable:
                return errno == EACCES || errno == EPERM ? kAccessDenied : kIoFailed;
            case StoreFileHeader::NotDatabase:
                return kBadDatabase;
            case StoreFileHeader::RollbackJournal: {
                const std::optional<std::string> target = TargetOf(store.file);
                std::string keptAs;
                // Never opened with a log it could not move away from it.
                if (!target || !SetAsideStrayJournal(*target, keptAs)) {
                    return kCannotWrite;
                }
                if (!keptAs.empty() && &store == user_.get()) {
                    strayJournalKeptAs_ = keptAs;
                }
                break;
            }
            default:
                break;
        }
    }
    // A relative name is made explicit so that it can never be read as a "file:" URI.
    const std::string name = store.file.front() == '/' ? store.file : "./" + store.file;
    sqlite3* db = nullptr;
    const int status =
        sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    connection.reset(db);
    if (status != SQLITE_OK) {
        connection.reset();
        return StatusOf(status);
    }
    sqlite3_busy_handler(db, WaitForLock, &wait_->opened);
    // Settings of this connection only. The journal mode is left as the file has it: switching
    // another program's database out of WAL would write into it. BeginWrite switches ours back.
    Exec(db, "PRAGMA synchronous = FULL");
    Exec(db, "PRAGMA foreign_keys = ON");
    return kRegOk;
}

SqliteRegistry::SqliteRegistry(std::string userStore, std::string machineStore)
    // The user's store is private to the user; the machine's is read by every user.
    : user_(std::make_unique<Store>(Store{std::move(userStore), 0700, 0600, true})),
      machine_(std::make_unique<Store>(Store{std::move(machineStore), 0755, 0644, false})),
      wait_(std::make_unique<LockWait>()) {}

SqliteRegistry::~SqliteRegistry() = default;

const SqliteRegistry::Store* SqliteRegistry::StoreFor(RegKey root) const {
    if (root == kCurrentUser) {
        return user_.get();
    }
    if (root == kLocalMachine) {
        return machine_.get();
    }
    return nullptr;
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
    if (status != kRegOk && status != kFileNotFound && status != kMoreData) {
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
    const Store* store = StoreFor(root);
    if (store == nullptr) {
        return kInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names) {
        return kInvalidParameter;
    }
    if (transaction_ && root == kCurrentUser) return OpenInTransaction(*names, false, key);
    // No file yet is an empty root: a read creates nothing.
    Connection db;
    if (const RegStatus opened = OpenStore(*store, db); opened != kRegOk) {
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
        return kBadDatabase;
    }
    const bool empty = layout == Layout::Empty;
    const std::string wanted = JoinedPath(*names);
    std::string stored;
    if (!wanted.empty()) {
        if (empty) {
            return kFileNotFound;
        }
        if (const RegStatus found = FindKey(db.get(), wanted, stored); found != kRegOk) {
            return found;
        }
    }
    key = Remember(OpenedKey{std::move(db), stored, false, empty, root});
    return kRegOk;
}

// Takes the write lock of a store and makes sure that it may be written: our own layout (set up
// now when the file is empty), undamaged, in rollback-journal mode and no wider than its mode.
RegStatus SqliteRegistry::BeginWrite(const Store& store, sqlite3* db, bool& empty) {
    if (sqlite3_db_readonly(db, "main") != 0) {
        return kAccessDenied;
    }
    if (InWalMode(db)) {
        if (const RegStatus status = LeaveWalMode(db); status != kRegOk) {
            return status;
        }
    }
    if (const RegStatus status = Exec(db, "BEGIN IMMEDIATE"); status != kRegOk) {
        return status;
    }
    Layout layout = Layout::Foreign;
    if (const RegStatus status = ReadLayout(db, layout); status != kRegOk) {
        return status;
    }
    if (layout == Layout::Foreign || layout == Layout::Later || InWalMode(db)) {
        return kAccessDenied;
    }
    if (const RegStatus status = IntegrityCheck(db); status != kRegOk) {
        return status;
    }
    if (store.narrowMode && !NarrowMode(store.file, store.fileMode)) {
        return kAccessDenied;
    }
    empty = layout == Layout::Empty;
    return kRegOk;
}

RegStatus SqliteRegistry::DoCreateKey(RegKey root, const std::u16string& path, RegKey& key) {
    key = kNoKey;
    const Store* store = StoreFor(root);
    if (store == nullptr) {
        return kInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names) {
        return kInvalidParameter;
    }
    if (transaction_ && root == kCurrentUser) return OpenInTransaction(*names, true, key);
    if (store->file.empty() || !MakeStoreFile(store->file, store->folderMode, store->fileMode)) {
        return kAccessDenied;
    }
    Connection db;
    if (const RegStatus opened = OpenStore(*store, db); opened != kRegOk) {
        return opened == kFileNotFound ? kAccessDenied : opened;
    }
    // Takes the write lock now, so that the key and the values set on it commit together.
    bool empty = false;
    if (const RegStatus status = BeginWrite(*store, db.get(), empty); status != kRegOk) {
        return status;
    }
    if (empty) {
        if (const RegStatus status = Exec(db.get(), kSchema); status != kRegOk) {
            return status;
        }
    }
    std::string stored;
    if (const RegStatus status = CreateMissingKeys(db.get(), *names, stored); status != kRegOk) {
        return status;
    }
    key = Remember(OpenedKey{std::move(db), stored, true, false, root});
    return kRegOk;
}

RegStatus SqliteRegistry::DoQueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                                       std::uint8_t* data, std::uint32_t& size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kInvalidHandle;
    }
    const std::optional<std::string> valueName = TextToUtf8(name);
    if (!valueName || opened->second.empty) {
        return kFileNotFound;
    }
    // The bytes themselves are read last, through incremental blob I/O, straight from the
    // store's pages into the caller's buffer: length(data) is answered without reading them, and
    // a value can run to megabytes. Both happen in the one read transaction the query holds.
    Statement query(opened->second.db.get(),
                    "SELECT type, length(data), rowid, typeof(data) FROM reg_values "
                    "WHERE key = ?1 AND name = ?2");
    if (!query.Bind(1, opened->second.path) || !query.Bind(2, *valueName)) {
        return StatusOf(sqlite3_errcode(opened->second.db.get()));
    }
    const int status = query.Step();
    if (status == SQLITE_DONE) {
        return kFileNotFound;
    }
    if (status != SQLITE_ROW) {
        return StatusOf(status);
    }
    const std::int64_t storedType = sqlite3_column_int64(query.get(), 0);
    std::int64_t length = sqlite3_column_int64(query.get(), 1);
    const std::int64_t row = sqlite3_column_int64(query.get(), 2);
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 3));
    // A type that is no number of 32 bits cannot be reported: the row is no value at all. The
    // start finds such rows in the user's store before it reads (CheckUserStore).
    if (sqlite3_column_type(query.get(), 0) != SQLITE_INTEGER || storedType < 0 ||
        storedType > UINT32_MAX || kind == nullptr) {
        return kBadDatabase;
    }
    type = static_cast<std::uint32_t>(storedType);
    if (std::strcmp(kind, "integer") == 0 || std::strcmp(kind, "real") == 0) {
        // Data that is a number holds no bytes: a value of no type the program reads, which reads
        // as the default and is left as it is until it is written over.
        type = kRegNone;
        length = 0;
    } else if (std::strcmp(kind, "text") == 0) {
        // Text is read as its bytes; length() counted its characters.
        Statement bytes(opened->second.db.get(),
                        "SELECT length(CAST(data AS BLOB)) FROM reg_values WHERE rowid = ?1");
        if (!bytes.Bind(1, row)) {
            return StatusOf(sqlite3_errcode(opened->second.db.get()));
        }
        if (const int counted = bytes.Step(); counted != SQLITE_ROW) {
            return StatusOf(counted == SQLITE_DONE ? SQLITE_ERROR : counted);
        }
        length = sqlite3_column_int64(bytes.get(), 0);
    }
    if (length < 0 || length > INT32_MAX) {
        return kBadDatabase;
    }
    const auto stored = static_cast<std::uint32_t>(length);
    if (data == nullptr) {
        size = stored;
        return kRegOk;
    }
    if (stored > size) {
        size = stored;
        return kMoreData;
    }
    if (stored > 0) {
        if (const int read = ReadBlob(opened->second.db.get(), row, data, stored);
            read != SQLITE_OK) {
            return StatusOf(read);
        }
    }
    size = stored;
    return kRegOk;
}

RegStatus SqliteRegistry::DoSetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                                     const std::uint8_t* data, std::uint32_t size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kInvalidHandle;
    }
    if (!opened->second.writable) {
        return kAccessDenied;
    }
    const std::optional<std::string> valueName = TextToUtf8(name);
    if (!valueName || (data == nullptr && size > 0)) {
        return kInvalidParameter;
    }
    // An existing value keeps the spelling of its name, as in the Windows registry.
    Statement upsert(opened->second.db.get(),
                     "INSERT INTO reg_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
    if (!upsert.Bind(1, opened->second.path) || !upsert.Bind(2, *valueName) ||
        !upsert.Bind(3, std::int64_t{type}) || !upsert.BindBlob(4, data, size)) {
        return kCannotWrite;
    }
    const int status = upsert.Step();
    if (status != SQLITE_DONE) {
        return (status & 0xFF) == SQLITE_CONSTRAINT ? kCannotWrite : StatusOf(status);
    }
    return kRegOk;
}

void SqliteRegistry::CloseKey(RegKey key) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return;
    }
    // A commit that fails (the lock not granted in time, a full disk) drops the write whole. A
    // key of the open write transaction leaves that to its end.
    if (!opened->second.inTransaction) {
        if (const RegStatus status = Exec(opened->second.db.get(), "COMMIT"); status != kRegOk) {
            NotedFor(key, opened->second.writable, status);
            Exec(opened->second.db.get(), "ROLLBACK");
        }
    }
    keys_.erase(opened);
}

RegStatus SqliteRegistry::DoDeleteKey(RegKey root, const std::u16string& path) {
    const Store* store = StoreFor(root);
    if (store == nullptr) {
        return kInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names || names->empty()) {
        return kInvalidParameter;
    }
    if (transaction_ && root == kCurrentUser) return DeleteKeyRows(transaction_.get(), *names);
    Connection db;
    if (const RegStatus opened = OpenStore(*store, db); opened != kRegOk) {
        return opened;
    }
    bool empty = false;
    if (const RegStatus status = BeginWrite(*store, db.get(), empty); status != kRegOk) {
        return status;
    }
    if (empty) {
        return kFileNotFound;
    }
    if (const RegStatus status = DeleteKeyRows(db.get(), *names); status != kRegOk) {
        return status;
    }
    return Exec(db.get(), "COMMIT");
}

StoreCheck SqliteRegistry::CheckUserStore() {
    setAsideFrom_.clear();
    setAsideTo_.clear();
    strayJournalKeptAs_.clear();
    const std::string& file = user_->file;
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0) {
        if (file.empty() || errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        // A folder on the way that the user may not search, say.
        Noted(kCurrentUser, u"", false, kAccessDenied);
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
    RegStatus status = OpenStore(*user_, db);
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
        return check;
    }
    if (status != kBadDatabase) {
        Noted(kCurrentUser, u"", false, status);
        check.condition = StoreCondition::Unreadable;
        return check;
    }
    // The rules apply to the file a link leads to: that file is the one kept aside.
    const std::optional<std::string> target = TargetOf(file);
    if (!target) {
        Noted(kCurrentUser, u"", false, kAccessDenied);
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
    // The companions go first and the file last, so that a failure part way is undone whole.
    std::vector<std::string> moved;
    bool ok = true;
    for (const char* suffix : kCompanionSuffixes) {
        if (!Exists(setAsideFrom_ + suffix)) continue;
        if (!RenameNew(setAsideFrom_ + suffix, setAsideTo_ + suffix)) {
            ok = false;
            break;
        }
        moved.emplace_back(suffix);
    }
    if (ok && RenameNew(setAsideFrom_, setAsideTo_)) {
        setAsideFrom_.clear();
        return true;
    }
    const int error = errno;
    for (const std::string& suffix : moved) {
        RenameNew(setAsideTo_ + suffix, setAsideFrom_ + suffix);
    }
    Noted(kCurrentUser, u"", true,
          error == EACCES || error == EPERM || error == EROFS ? kAccessDenied : kCannotWrite);
    return false;
}

std::u16string SqliteRegistry::FailureAdvice(const RegFailure& failure) const {
    const Store* store = StoreFor(failure.root);
    const std::u16string file =
        store == nullptr || store->file.empty() ? std::u16string() : NameFromUtf8(store->file);
    if (!file.empty()) {
        switch (failure.status) {
            case kAccessDenied:
                return failure.writing
                           ? u"The saved accounts could not be stored: you may not change " + file +
                                 u". Check the owner and permissions of that file and of its "
                                 u"folder, then start Orvane Config again."
                           : u"The saved accounts could not be read: you may not open " + file +
                                 u". Check the owner and permissions of that file and that you "
                                 u"may open every folder on its path, then start Orvane Config "
                                 u"again.";
            case kCannotWrite:
                return u"The saved accounts could not be stored in " + file +
                       u". Check that you may change that file and its folder, then start "
                       u"Orvane Config again.";
            case kDiskFull:
                return u"The saved accounts could not be stored in " + file +
                       u": the disk is full. Make room on it, then start Orvane Config again.";
            case kIoFailed:
                return u"The saved accounts could not be read from " + file +
                       u": the disk reported an error. Check the disk, then start Orvane Config "
                       u"again.";
            default:
                break;
        }
    }
    // A lock held past the wait, or nothing more telling.
    return u"The saved accounts could not be read. Close other programs that use them, then start "
           u"Orvane Config again.";
}

// The write transaction: one connection to the user's store, set up and checked as for any
// write, whose lock is held until the end.
RegStatus SqliteRegistry::BeginWriteTransaction() {
    if (transaction_) {
        return kInvalidParameter;
    }
    if (user_->file.empty() || !MakeStoreFile(user_->file, user_->folderMode, user_->fileMode)) {
        return kAccessDenied;
    }
    Connection db;
    if (const RegStatus opened = OpenStore(*user_, db); opened != kRegOk) {
        return opened == kFileNotFound ? kAccessDenied : opened;
    }
    bool empty = false;
    if (const RegStatus status = BeginWrite(*user_, db.get(), empty); status != kRegOk) {
        return status;
    }
    if (empty) {
        if (const RegStatus status = Exec(db.get(), kSchema); status != kRegOk) {
            return status;
        }
    }
    transaction_ = std::move(db);
    return kRegOk;
}

RegStatus SqliteRegistry::OpenInTransaction(const std::vector<std::string>& names, bool create,
                                            RegKey& key) {
    sqlite3* db = transaction_.get();
    std::string stored;
    const RegStatus status =
        create ? CreateMissingKeys(db, names, stored)
               : (names.empty() ? kRegOk : FindKey(db, JoinedPath(names), stored));
    if (status != kRegOk) {
        return status;
    }
    key = Remember(OpenedKey{Connection(db, ConnectionCloser{false}), stored, create, false,
                             kCurrentUser, true});
    return kRegOk;
}

RegStatus SqliteRegistry::EndWriteTransaction() {
    if (!transaction_) {
        return kInvalidHandle;
    }
    // Keys left open would outlive the connection they borrow.
    std::erase_if(keys_, [](const auto& entry) { return entry.second.inTransaction; });
    const RegStatus status = Exec(transaction_.get(), "COMMIT");
    if (status != kRegOk) {
        Exec(transaction_.get(), "ROLLBACK");
    }
    transaction_.reset();
    return status;
}

}  // namespace orvane
