// The six registry operations the wrappers are written against, with one backend per platform.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// An open key; 0 stands for no key. The two roots are the registry's predefined handles.
using RegKey = std::uintptr_t;
inline constexpr RegKey kNoKey = 0;
inline constexpr RegKey kCurrentUser = 0x80000001;
inline constexpr RegKey kLocalMachine = 0x80000002;

// Value type codes. Text (kRegSz) is held as UTF-16LE code units, normally ending in one U+0000.
// kRegNone is the type of data that holds no bytes.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// 0 is success; every other status is a failure. 2 (the registry's ERROR_FILE_NOT_FOUND) means
// the key or value is not there; every other failure means the store could not say.
using RegStatus = long;
inline constexpr RegStatus kRegOk = 0;
inline constexpr RegStatus kRegNotFound = 2;
// A buffer too small for the value (ERROR_MORE_DATA).
inline constexpr RegStatus kRegMoreData = 234;
// Another writer held the store past the wait (ERROR_LOCK_VIOLATION).
inline constexpr RegStatus kRegBusy = 33;
// A change the caller may not make, or through a key opened for reading (ERROR_ACCESS_DENIED).
inline constexpr RegStatus kRegAccessDenied = 5;
// A key, or a transaction, the store never gave (ERROR_INVALID_HANDLE).
inline constexpr RegStatus kRegInvalidHandle = 6;
// An operation the store does not have (ERROR_CALL_NOT_IMPLEMENTED).
inline constexpr RegStatus kRegNotImplemented = 120;
// The other failures of a store kept in files of our own, under the Windows registry's numbers
// for them, so that both backends fail alike: memory (ERROR_NOT_ENOUGH_MEMORY), a path or name
// the store cannot hold (ERROR_INVALID_PARAMETER), a full disk (ERROR_DISK_FULL), a damaged
// file (ERROR_BADDB), a write the file refused (ERROR_CANTWRITE), and an error of the disk
// (ERROR_REGISTRY_IO_FAILED).
inline constexpr RegStatus kRegNotEnoughMemory = 8;
inline constexpr RegStatus kRegInvalidParameter = 87;
inline constexpr RegStatus kRegDiskFull = 112;
inline constexpr RegStatus kRegBadDatabase = 1009;
inline constexpr RegStatus kRegCannotWrite = 1013;
inline constexpr RegStatus kRegIoFailed = 1016;

// What a store that keeps the current user's root in a file of its own found in that file.
enum class StoreCondition {
    Sound,       // usable, or not there yet (an empty root)
    Damaged,     // not a database, or one that fails a quick integrity check
    Foreign,     // another program's database, which is never written
    Unreadable,  // busy past the wait, or an error reading it
};

struct StoreCheck {
    StoreCondition condition = StoreCondition::Sound;
    // Damaged: where SetAsideUserStore would keep the file. Foreign: the file at the store's place.
    std::u16string path;
    // Where a journal found beside the file, which did not belong to it, was kept before the file
    // was opened, so that it could not change what is read; empty when there was none. Set
    // whatever the condition.
    std::u16string strayJournalKeptAs;
};

// An operation that failed for another reason than "not found" or a buffer too small: on which
// root and key, with which status, and whether it was to change the store. A status of kRegOk
// means that no operation has failed.
struct RegFailure {
    RegKey root = kNoKey;
    std::u16string path;
    RegStatus status = kRegOk;
    bool writing = false;
};

// Contract shared by both backends. Key paths are backslash-separated and, like value names,
// compared without regard to case (at least for ASCII letters); the empty path is the root.
// Roots other than kCurrentUser and kLocalMachine fail every call. Nothing here throws.
// Room beyond a value's bytes with which QueryValue reads it in place: the Windows registry's
// system read writes 12 bytes of header before them.
inline constexpr std::uint32_t kValueReadRoom = 16;

class RegistryApi {
  public:
    virtual ~RegistryApi() = default;

    // Opens an existing key for reading; SetValue on it fails. On failure `key` is set to
    // kNoKey.
    virtual RegStatus OpenKey(RegKey root, const std::u16string& path, RegKey& key) = 0;

    // Opens a key for reading and writing, first creating it and every missing key on its path.
    // On failure `key` is set to kNoKey.
    virtual RegStatus CreateKey(RegKey root, const std::u16string& path, RegKey& key) = 0;

    // With data == nullptr: sets `type` and `size` (bytes) of an existing value. With a buffer:
    // `size` is the buffer's size on entry; a buffer too small fails, otherwise the data is
    // copied and `size` set to its length. A missing value or kNoKey fails. A buffer of
    // kValueReadRoom bytes more than the value lets a backend read it without a copy of its own.
    virtual RegStatus QueryValue(RegKey key, const std::u16string& name, std::uint32_t& type,
                                 std::uint8_t* data, std::uint32_t& size) = 0;

    // Says that value `name` of the key at `path` will soon be read: a backend may begin reading it
    // now, beside the caller's other work, provided that a read of it gives what the store holds
    // at that read. Does nothing by default.
    virtual void ReadAhead(RegKey, const std::u16string&, const std::u16string&) {}

    // Creates the value, or replaces it whatever its former type.
    virtual RegStatus SetValue(RegKey key, const std::u16string& name, std::uint32_t type,
                               const std::uint8_t* data, std::uint32_t size) = 0;

    // Deletes the value `name` of a key from CreateKey; a missing value fails with kRegNotFound.
    // A store that cannot (none of the program's) answers kRegNotImplemented.
    virtual RegStatus DeleteValue(RegKey, const std::u16string&) { return kRegNotImplemented; }

    // How many keys directly below, and how many values, an open key holds. As DeleteValue, a
    // store that cannot say answers kRegNotImplemented.
    virtual RegStatus QueryKeyCounts(RegKey, std::uint32_t& subkeys, std::uint32_t& values) {
        subkeys = values = 0;
        return kRegNotImplemented;
    }

    // Every key opened must be closed; a write is only sure to be kept once its key is closed.
    // Accepts kNoKey and does nothing then.
    virtual void CloseKey(RegKey key) = 0;

    // Deletes a key that exists and holds no further keys, with its values. Fails for the root.
    virtual RegStatus DeleteKey(RegKey root, const std::u16string& path) = 0;

    // Looks at the file behind the current user's root. The Windows registry has none: Sound.
    virtual StoreCheck CheckUserStore() { return {}; }

    // Renames the damaged file to the path CheckUserStore named, so that the root starts empty.
    // False when it could not.
    virtual bool SetAsideUserStore() { return false; }

    // The last operation of this object that failed (see RegFailure), CheckUserStore and
    // SetAsideUserStore included.
    virtual RegFailure LastFailure() const = 0;

    // What the user is told when the settings cannot be read or kept because of `failure`: what
    // failed and what may help, in this platform's own words. Names the file or key concerned.
    virtual std::u16string FailureAdvice(const RegFailure& failure) const = 0;

    // What the user is told when CheckUserStore found another program's file at the store's place,
    // `file` as StoreCheck::path names it: that it is not the program's, and how to start with
    // another one, in this platform's own words.
    virtual std::u16string ForeignStoreAdvice(const std::u16string& file) const = 0;

    // Makes every call on the current user's root up to EndWriteTransaction one write
    // transaction: what is read in it is what its writes replace, since no other writer changes
    // the root in between, and the writes are kept together or not at all. Not nested. While it
    // is open, other programs wait for the root: end it before asking the user anything. A store
    // without such transactions (the Windows registry) takes the writers' turn instead
    // (BeginWritersTurn), which keeps other writers of ours out but keeps no write together
    // with another. Fails with kRegBusy when another writer held the root past the wait.
    virtual RegStatus BeginWriteTransaction() { return kRegOk; }

    // Commits what was written since the begin; a failed commit (the status says so) drops all
    // of it. Keys opened since the begin must be closed first.
    virtual RegStatus EndWriteTransaction() { return kRegOk; }

    // Keeps this program's other writers (the window, the commands) from changing the current
    // user's root until EndWritersTurn, waiting up to 5 s for one that holds it: for reads and
    // writes that must not have another writer's write between them outside a transaction (a
    // start's). Taken again inside a turn or a transaction, it is only counted; fails with
    // kRegBusy when another writer kept it. End it before asking the user anything. A store whose
    // writes are each a transaction of their own, which other writers wait for (the SQLite
    // store), does nothing here.
    virtual RegStatus BeginWritersTurn() { return kRegOk; }
    virtual void EndWritersTurn() {}

    // Makes every read of the current user's root up to EndReadTransaction one read transaction:
    // all of it sees the root as it was at the first read, and other writers wait only to commit
    // meanwhile (keep it short). It takes no write lock and creates nothing, so it also works on a
    // store that may not be written; keys cannot be created, values set or keys deleted in it. A
    // root whose file is not there yet begins nothing (its reads find nothing) and answers kRegOk;
    // so does a store without such transactions (the Windows registry).
    virtual RegStatus BeginReadTransaction() { return kRegOk; }
    virtual RegStatus EndReadTransaction() { return kRegOk; }
};

}  // namespace orvane
