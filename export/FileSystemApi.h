// Process and file services beneath the USB export, with one backend per platform.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/ByteArray.h"

namespace orvane {

// Raised by the operations documented as raising; the export decides what each one means.
class FileSystemError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Shell operation codes and option bits, with the values the Windows shell publishes.
inline constexpr std::uint32_t kFoCopy = 2;
inline constexpr std::uint32_t kFoDelete = 3;
inline constexpr std::uint16_t kFofSilent = 4;
inline constexpr std::uint16_t kFofNoConfirmation = 16;
inline constexpr std::uint16_t kFofSimpleProgress = 256;
inline constexpr std::uint16_t kFofNoErrorUi = 1024;

// An entry that a copy or deletion passed over, and why.
struct LeftOutItem {
    enum class Reason {
        Link,   // a link: never followed; a copy leaves it out where the target cannot hold it,
                // a deletion leaves it where it cannot be removed without touching what it
                // points to
        Failed  // it could not be copied or removed
    };
    std::u16string path;  // as reached from the operation's own paths
    Reason reason;
    bool operator==(const LeftOutItem&) const = default;
};

// One shell file operation: the paths it copies or deletes, and for a copy the target (one path;
// none for a deletion). No path is empty or holds U+0000.
struct ShellFileOperation {
    std::uint32_t function = 0;
    std::vector<std::u16string> from;
    std::vector<std::u16string> to;
    std::uint16_t flags = 0;
    // When set, FileOperation appends every entry it passed over, whatever the flags show. Not
    // owned.
    std::vector<LeftOutItem>* leftOut = nullptr;
};

// One folder's entries, read with a single listing, for many lookups of names in that folder.
class FolderListing {
  public:
    virtual ~FolderListing() = default;

    // What FileSystemApi::ListFirstName(folder + separator + name, foldersCount) would give for
    // a `name` without separators or wildcards, answered from the listing. Throws
    // FileSystemError where that would (the entry is there but its kind cannot be read).
    virtual std::u16string FirstName(const std::u16string& name) = 0;
};

// What a folder allows, as found by making an entry in it.
enum class FolderAccess {
    Missing,   // no folder at that path: nothing there, or something else than a folder
    ReadOnly,  // a folder in which no new entry can be made (rights, access lists, a read-only
               // mount...)
    Writable,  // a new entry was made in it, and removed again
};

// What HoldFolder found at the path it was given.
enum class FolderHold {
    Held,        // a folder, now held by its own handle
    Missing,     // nothing: every write inside the path fails until the hold is released
    NotAFolder,  // a link, a file or anything else than a plain folder: nothing is held
};

class FileSystemApi {
  public:
    virtual ~FileSystemApi() = default;

    // The folder holding the running program, with or without a trailing separator.
    virtual std::u16string ProgramFolder() = 0;

    // The folder under which the system's package manager installs programs, which no program
    // of ours writes into (Linux: /usr); the empty text where the platform has none. Never ends
    // in a separator.
    virtual std::u16string PackagedProgramPrefix() = 0;

    // Tries `folder` by making a new, uniquely named entry in it and removing it again; the
    // folder's modes alone cannot tell, since access lists, read-only mounts and the
    // administrator all differ from them. `folder` is given as AppPath gives a folder: without a
    // trailing separator (the empty text on Linux is the root). Never throws.
    virtual FolderAccess ProbeFolder(const std::u16string& folder) = 0;

    // The variable's value, or the empty text when it is unset. Never throws.
    virtual std::u16string GetEnvironment(const std::u16string& name) = 0;

    // The name (last component, letter case as stored) of the first entry matching `path`, whose
    // last component may hold "*" and "?"; the empty text when none matches. Normal files always
    // count, hidden and system entries never, folders only when `foldersCount`.
    // Throws FileSystemError when the path cannot be listed.
    virtual std::u16string ListFirstName(const std::u16string& path, bool foldersCount) = 0;

    // Reads the entries of `folder` once, for FolderListing::FirstName. A folder that does not
    // exist gives a listing in which nothing is found. Throws FileSystemError when the folder
    // cannot be listed.
    virtual std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder,
                                                      bool foldersCount) = 0;

    // Creates one folder in an existing parent. Throws FileSystemError when the path exists
    // already or the folder cannot be made.
    virtual void MakeFolder(const std::u16string& path) = 0;

    // Makes the file hold exactly `bytes`, creating it when missing. The bytes go to a new file
    // in the same folder that then takes the target's place, so afterwards the file holds either
    // all of the new bytes or whatever it held before, never a mix or a longer remnant. Throws
    // FileSystemError when it cannot be written; no temporary file is left behind then.
    virtual void WriteFileBytes(const std::u16string& path, const Bytes& bytes) = 0;

    virtual void Sleep(std::uint32_t milliseconds) = 0;

    // Copies or deletes as the record says, showing and asking only what its flags allow: a
    // progress window unless kFofSilent, an error window for a failure unless kFofNoErrorUi.
    // A file copied to a full target path creates or replaces that file; a folder copied to an
    // existing folder lands inside it under its own name, replacing entries of the same names.
    // A deletion removes a file, or a folder with all its content. Neither reaches what a link
    // points to: a deletion removes a link (the path given included) as a link, or leaves it;
    // a copy follows its source path as given, keeps a link inside a copied folder as a link or
    // leaves it out, never loops, and never writes through a link at the target. Every entry
    // passed over goes to `operation.leftOut`. 0 on success, non-zero on any failure or entry
    // passed over. Never throws.
    virtual std::int32_t FileOperation(const ShellFileOperation& operation) = 0;

    // Holds the folder at `path` by a handle of its own until ReleaseFolder, so that the writes
    // into it (MakeFolder, WriteFileBytes, a copy's target) reach that folder and nothing put in
    // its place: on Linux each goes through the held descriptor and never follows a link below
    // it; on Windows the held folder cannot be renamed, and each write is made only once the
    // path is found to lead to it still. A link at `path` is never followed. Never throws.
    virtual FolderHold HoldFolder(const std::u16string& path) = 0;

    // False once the held folder is no longer at its path: moved away, removed, or with a link
    // or anything else in its place. True when no folder is held, or the hold found nothing.
    virtual bool HeldFolderInPlace() = 0;

    // Ends the hold; writes go by their paths again.
    virtual void ReleaseFolder() = 0;
};

}  // namespace orvane
