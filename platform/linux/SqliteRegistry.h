// The registry model kept in SQLite: one database file per root (layout in docs/linux-store.md).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RegistryApi.h"
#include "platform/linux/StoreConnection.h"
#include "platform/linux/StoreFile.h"
#include "platform/linux/StoreLayout.h"

namespace orvane {

// Each OpenKey or CreateKey starts a transaction on a connection of its own, which CloseKey
// commits: a wrapper call is one transaction, and another process never sees half of it. A key
// from OpenKey reads a consistent snapshot and cannot be written; a key from CreateKey holds the
// store's write lock until it is closed, so close it promptly and open no second key of the same
// store for writing meanwhile. Once an operation has succeeded, its connection is kept, outside
// any transaction and so holding no lock, for the next one on the same file, which uses it only
// while the store's path still leads to that very file, unchanged and in rollback-journal mode,
// with no log beside it (StoreConnection.h); else the file is opened afresh. A store file that
// is missing reads as an empty root; one that is damaged (any file of other bytes than
// SQLite's), foreign or write-protected fails the operations it cannot serve, and a store file
// is written only when it holds this store's layout (or nothing) and passes a SQLite integrity
// check; one in WAL mode is switched back to the rollback journal first. Before each opening, a
// write-ahead log lying beside a file in rollback-journal mode, which SQLite would apply, is set
// aside. All waits for another process's lock share one span of 5 s (StoreConnection.cpp). One
// object serves one thread.
class SqliteRegistry final : public RegistryApi {
  public:
    // The database files of the two roots. An empty path leaves that root unreachable.
    SqliteRegistry(std::string userStore, std::string machineStore);
    // Keys still open are rolled back, not committed.
    ~SqliteRegistry() override;

    SqliteRegistry(const SqliteRegistry&) = delete;
    SqliteRegistry& operator=(const SqliteRegistry&) = delete;

    RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) override;
    RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) override;
    RegStatus QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                         std::uint8_t* data, std::uint32_t& size) override;
    RegStatus SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size) override;
    RegStatus DeleteValue(RegKey key, const std::u16string& name) override;
    RegStatus QueryKeyCounts(RegKey key, std::uint32_t& subkeys, std::uint32_t& values) override;
    void CloseKey(RegKey key) override;
    RegStatus DeleteKey(RegKey root, const std::u16string& path) override;
    StoreCheck CheckUserStore() override;
    bool SetAsideUserStore() override;
    RegFailure LastFailure() const override;
    // Names the store's file: one the user may not open or change, a busy one, a full disk, ...
    std::u16string FailureAdvice(const RegFailure& failure) const override;
    // Names the variable that points the program at another file.
    std::u16string ForeignStoreAdvice(const std::u16string& file) const override;
    // One connection holds the user's store's write lock from the begin to the end; keys of that
    // root opened meanwhile work on it, and closing them commits nothing.
    RegStatus BeginWriteTransaction() override;
    RegStatus EndWriteTransaction() override;
    // The same connection, holding only a shared lock; keys opened in it cannot write.
    RegStatus BeginReadTransaction() override;
    RegStatus EndReadTransaction() override;

  private:
    struct Closer {
        Closer() : owner(true) {}
        explicit Closer(bool owns) : owner(owns) {}
        void operator()(sqlite3* db) const;
        bool owner;  // false: the connection of the open transaction, lent to a key
    };
    // A connection to a store file, and the file as it was opened when the connection may be
    // kept for the next operation once this one has succeeded.
    struct Connection {
        std::unique_ptr<sqlite3, Closer> db;
        std::optional<ConnectionOrigin> origin;
    };
    struct OpenedKey {
        Connection connection;
        std::string path;  // as stored, in UTF-8
        bool writable;
        bool empty;  // the file holds no tables yet: every value is missing
        RegKey root = kNoKey;
        bool inTransaction = false;  // works on the transaction's connection
    };

    const StoreFile* StoreFor(RegKey root) const;
    KeptConnection& KeptFor(const StoreFile& store);
    RegKey Remember(OpenedKey opened);
    // The store's kept connection when it still serves the file, else a new one.
    RegStatus OpenStore(const StoreFile& store, Connection& connection);
    // The file made where it is missing, its write lock taken once it passed the checks of every
    // write, and the tables of an empty file set up.
    RegStatus OpenToWrite(const StoreFile& store, Connection& connection);
    // A shared lock taken by the first read, which tells the file's `layout` (another program's
    // included).
    RegStatus OpenToRead(const StoreFile& store, Connection& connection, Layout& layout);
    // Keeps the connection of an operation that ended, outside any transaction, for the next one.
    void KeepForNext(const StoreFile& store, Connection& connection);
    // The operations themselves; the public ones note their failures for FailureAdvice.
    RegStatus DoOpenKey(RegKey root, const std::u16string& path, bool create, RegKey& key);
    RegStatus DoQueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                           std::uint8_t* data, std::uint32_t& size);
    RegStatus DoSetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                         const std::uint8_t* data, std::uint32_t size);
    RegStatus DoDeleteKey(RegKey root, const std::u16string& path);
    RegStatus BeginTransaction(bool writes);
    RegStatus Noted(RegKey root, const std::u16string& path, bool writing, RegStatus status);
    RegStatus NotedFor(RegKey key, bool writing, RegStatus status);

    StoreFile user_;
    StoreFile machine_;
    LockWait wait_;
    // Each store's idle connection; the connections in use below are ended before them.
    KeptConnection userKept_;
    KeptConnection machineKept_;
    std::map<RegKey, OpenedKey> keys_;
    RegKey lastKey_ = kNoKey;
    Connection transaction_;  // the user's store's, while a write or read transaction is open
    bool transactionWrites_ = false;
    // From the last CheckUserStore that found the file damaged: the file and where it goes.
    std::string setAsideFrom_;
    std::string setAsideTo_;
    // Where the last opening of the user's store kept a journal that did not belong to it.
    std::string strayJournalKeptAs_;
    RegFailure lastFailure_;
};

}  // namespace orvane
