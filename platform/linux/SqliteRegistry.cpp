// The registry operations on two SQLite database files, one per root.
#include "platform/linux/SqliteRegistry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// Statuses as the Windows registry gives them, so that both backends fail alike.
constexpr RegStatus kFileNotFound = 2;
constexpr RegStatus kAccessDenied = 5;
constexpr RegStatus kInvalidHandle = 6;
constexpr RegStatus kInvalidParameter = 87;
constexpr RegStatus kMoreData = 234;
constexpr RegStatus kBadDatabase = 1009;
constexpr RegStatus kCannotWrite = 1013;

// Long enough to wait out another process's short write, short enough not to hang the GUI.
constexpr int kBusyTimeoutMs = 5000;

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

// Names are kept as UTF-8 text; UTF-16 that does not convert (a lone surrogate) is refused.
std::optional<std::string> ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00U);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Splits a key path into its names; the empty path is the root. An empty name (a leading,
// trailing or doubled backslash) makes the path invalid.
std::optional<std::vector<std::string>> SplitPath(const std::u16string& path) {
    std::optional<std::string> text = ToUtf8(path);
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

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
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
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return stmt_ == nullptr ? SQLITE_ERROR : sqlite3_step(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The stored spelling of a key path, when the key exists.
std::optional<std::string> FindKey(sqlite3* db, const std::string& path) {
    Statement find(db, "SELECT path FROM reg_keys WHERE path = ?1");
    if (!find.Bind(1, path) || find.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    const auto* text = sqlite3_column_text(find.get(), 0);
    const int length = sqlite3_column_bytes(find.get(), 0);
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

bool HasSubkeys(sqlite3* db, const std::string& path, bool& hasSubkeys) {
    Statement find(db, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
    if (!find.Bind(1, path)) {
        return false;
    }
    const int status = find.Step();
    hasSubkeys = status == SQLITE_ROW;
    return status == SQLITE_ROW || status == SQLITE_DONE;
}

// Creates the tables in a new (empty) store; a store of another format is refused.
bool PrepareSchema(sqlite3* db) {
    Statement version(db, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) {
        return false;
    }
    const std::int64_t found = sqlite3_column_int64(version.get(), 0);
    if (found == kFormatVersion) {
        return true;
    }
    return found == 0 && Exec(db, kSchema);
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
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

}  // namespace

struct SqliteRegistry::Store {
    std::string file;
    mode_t folderMode;
    mode_t fileMode;
};

void SqliteRegistry::ConnectionCloser::operator()(sqlite3* db) const {
    // Rolls back a transaction still open.
    sqlite3_close_v2(db);
}

namespace {

// Opens an existing store; SQLite falls back to reading only when the file is write-protected.
// Opening for writing where possible lets a reader roll back what a killed writer left.
sqlite3* OpenStore(const std::string& file) {
    if (file.empty()) {
        return nullptr;
    }
    // A relative name is made explicit so that it can never be read as a "file:" URI.
    const std::string name = file.front() == '/' ? file : "./" + file;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Settings a read-only or damaged file refuses; the statements that follow then fail.
    Exec(db, "PRAGMA journal_mode = DELETE");
    Exec(db, "PRAGMA synchronous = FULL");
    Exec(db, "PRAGMA foreign_keys = ON");
    return db;
}

}  // namespace

SqliteRegistry::SqliteRegistry(std::string userStore, std::string machineStore)
    // The user's store is private to the user; the machine's is read by every user.
    : user_(std::make_unique<Store>(Store{std::move(userStore), 0700, 0600})),
      machine_(std::make_unique<Store>(Store{std::move(machineStore), 0755, 0644})) {}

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
    key = kNoKey;
    const Store* store = StoreFor(root);
    if (store == nullptr) {
        return kInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names) {
        return kInvalidParameter;
    }
    // No file yet is an empty root: a read creates nothing.
    Connection db(OpenStore(store->file));
    if (!db) {
        return kFileNotFound;
    }
    // The transaction holds a shared lock from the first read to CloseKey.
    if (!Exec(db.get(), "BEGIN")) {
        return kBadDatabase;
    }
    std::string wanted;
    for (const std::string& name : *names) {
        wanted = ChildPath(wanted, name);
    }
    const std::optional<std::string> stored = wanted.empty() ? wanted : FindKey(db.get(), wanted);
    if (!stored) {
        return kFileNotFound;
    }
    key = Remember(OpenedKey{std::move(db), *stored, false});
    return kRegOk;
}

RegStatus SqliteRegistry::CreateKey(RegKey root, const std::u16string& path, RegKey& key) {
    key = kNoKey;
    const Store* store = StoreFor(root);
    if (store == nullptr) {
        return kInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names) {
        return kInvalidParameter;
    }
    if (store->file.empty() || !MakeStoreFile(store->file, store->folderMode, store->fileMode)) {
        return kAccessDenied;
    }
    Connection db(OpenStore(store->file));
    if (!db || sqlite3_db_readonly(db.get(), "main") != 0) {
        return kAccessDenied;
    }
    // Takes the write lock now, so that the key and the values set on it commit together.
    if (!Exec(db.get(), "BEGIN IMMEDIATE") || !PrepareSchema(db.get())) {
        return kBadDatabase;
    }
    // Each missing key on the path is created; existing ones keep their first spelling.
    std::string stored;
    for (const std::string& name : *names) {
        const std::string wanted = ChildPath(stored, name);
        if (std::optional<std::string> existing = FindKey(db.get(), wanted)) {
            stored = std::move(*existing);
            continue;
        }
        Statement insert(db.get(), "INSERT INTO reg_keys (path, parent) VALUES (?1, ?2)");
        if (!insert.Bind(1, wanted) || !insert.Bind(2, stored) || insert.Step() != SQLITE_DONE) {
            return kCannotWrite;
        }
        stored = wanted;
    }
    key = Remember(OpenedKey{std::move(db), stored, true});
    return kRegOk;
}

RegStatus SqliteRegistry::QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                                     std::uint8_t* data, std::uint32_t& size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kInvalidHandle;
    }
    const std::optional<std::string> valueName = ToUtf8(name);
    if (!valueName) {
        return kFileNotFound;
    }
    Statement query(opened->second.db.get(),
                    "SELECT type, data FROM reg_values WHERE key = ?1 AND name = ?2");
    if (!query.Bind(1, opened->second.path) || !query.Bind(2, *valueName)) {
        return kBadDatabase;
    }
    const int status = query.Step();
    if (status == SQLITE_DONE) {
        return kFileNotFound;
    }
    if (status != SQLITE_ROW) {
        return kBadDatabase;
    }
    const std::int64_t storedType = sqlite3_column_int64(query.get(), 0);
    const void* bytes = sqlite3_column_blob(query.get(), 1);
    const int length = sqlite3_column_bytes(query.get(), 1);
    if (storedType < 0 || storedType > UINT32_MAX || length < 0) {
        return kBadDatabase;
    }
    type = static_cast<std::uint32_t>(storedType);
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
        std::memcpy(data, bytes, stored);
    }
    size = stored;
    return kRegOk;
}

RegStatus SqliteRegistry::SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                                   const std::uint8_t* data, std::uint32_t size) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return kInvalidHandle;
    }
    if (!opened->second.writable) {
        return kAccessDenied;
    }
    const std::optional<std::string> valueName = ToUtf8(name);
    if (!valueName || (data == nullptr && size > 0)) {
        return kInvalidParameter;
    }
    // An existing value keeps the spelling of its name, as in the Windows registry.
    Statement upsert(opened->second.db.get(),
                     "INSERT INTO reg_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
    if (!upsert.Bind(1, opened->second.path) || !upsert.Bind(2, *valueName) ||
        !upsert.Bind(3, std::int64_t{type}) || !upsert.BindBlob(4, data, size) ||
        upsert.Step() != SQLITE_DONE) {
        return kCannotWrite;
    }
    return kRegOk;
}

void SqliteRegistry::CloseKey(RegKey key) {
    const auto opened = keys_.find(key);
    if (opened == keys_.end()) {
        return;
    }
    // A commit that fails (the lock not granted in time, a full disk) drops the write whole.
    if (!Exec(opened->second.db.get(), "COMMIT")) {
        Exec(opened->second.db.get(), "ROLLBACK");
    }
    keys_.erase(opened);
}

RegStatus SqliteRegistry::DeleteKey(RegKey root, const std::u16string& path) {
    const Store* store = StoreFor(root);
    if (store == nullptr) {
        return kInvalidHandle;
    }
    const auto names = SplitPath(path);
    if (!names || names->empty()) {
        return kInvalidParameter;
    }
    Connection db(OpenStore(store->file));
    if (!db) {
        return kFileNotFound;
    }
    if (sqlite3_db_readonly(db.get(), "main") != 0) {
        return kAccessDenied;
    }
    if (!Exec(db.get(), "BEGIN IMMEDIATE")) {
        return kBadDatabase;
    }
    std::string wanted;
    for (const std::string& name : *names) {
        wanted = ChildPath(wanted, name);
    }
    const std::optional<std::string> stored = FindKey(db.get(), wanted);
    if (!stored) {
        return kFileNotFound;
    }
    bool hasSubkeys = true;
    if (!HasSubkeys(db.get(), *stored, hasSubkeys)) {
        return kBadDatabase;
    }
    if (hasSubkeys) {
        return kAccessDenied;
    }
    Statement values(db.get(), "DELETE FROM reg_values WHERE key = ?1");
    Statement keys(db.get(), "DELETE FROM reg_keys WHERE path = ?1");
    if (!values.Bind(1, *stored) || values.Step() != SQLITE_DONE || !keys.Bind(1, *stored) ||
        keys.Step() != SQLITE_DONE || !Exec(db.get(), "COMMIT")) {
        return kCannotWrite;
    }
    return kRegOk;
}

}  // namespace orvane
