// The Windows file system and shell beneath the export, through wide-character calls only.
#include "export/PlatformFileSystem.h"

#include <windows.h>
// shellapi.h needs the types windows.h declares.
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/windows/HeldFolder.h"
#include "export/windows/LinkSafeOperation.h"
#include "export/windows/ShellPathList.h"
#include "platform/windows/SystemLibrary.h"
#include "platform/windows/WideText.h"

namespace orvane {

namespace {

[[noreturn]] void Raise(const char* what, DWORD error) {
    throw FileSystemError(std::string(what) + " (error " + std::to_string(error) + ")");
}

// A missing file or folder on the way means nothing matches; any other failure is an error.
// A file where a folder should be is reported as a bad name (ERROR_INVALID_NAME) by some
// versions and as a bad folder by others: either way no entry can match.
bool MeansNoMatch(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_NO_MORE_FILES || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME;
}

// Whether `a` sorts before `b` when names are compared as the file system compares them.
bool NameBefore(const std::u16string& a, const std::u16string& b) {
    return CompareStringOrdinal(Wide(a), static_cast<int>(a.size()), Wide(b),
                                static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
}

// One read of a folder, sorted by name without regard to case, so each lookup is a search.
class WindowsFolderListing final : public FolderListing {
  public:
    explicit WindowsFolderListing(bool foldersCount) : foldersCount_(foldersCount) {}

    void Read(const std::u16string& folder) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(Wide(LongPathForm(folder + u"\\*")), &found);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (MeansNoMatch(error)) return;
            Raise("cannot list", error);
        }
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") {
                entries_.push_back({FromWide(name.data(), name.size()), found.dwFileAttributes});
            }
        } while (FindNextFileW(search, &found));
        const DWORD error = GetLastError();
        FindClose(search);
        if (error != ERROR_NO_MORE_FILES) Raise("cannot list", error);
        // Stable: names that differ only in case keep the order the folder lists them in.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return NameBefore(a.name, b.name); });
    }

    std::u16string FirstName(const std::u16string& name) override {
        // As a path, the name loses the dots and spaces at its end, as FindFirstFileW treats it.
        const std::u16string stored = name.substr(0, name.find_last_not_of(u". ") + 1);
        if (stored.empty()) return {};
        const auto [first, last] = std::equal_range(
            entries_.begin(), entries_.end(), Entry{stored, 0},
            [](const Entry& a, const Entry& b) { return NameBefore(a.name, b.name); });
        for (auto entry = first; entry != last; ++entry) {
            if ((entry->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
                continue;
            if ((entry->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !foldersCount_) continue;
            return entry->name;
        }
        return {};
    }

  private:
    struct Entry {
        std::u16string name;
        DWORD attributes;
    };

    bool foldersCount_;
    std::vector<Entry> entries_;
};

class WindowsFileSystem final : public FileSystemApi {
  public:
    explicit WindowsFileSystem(const PlatformFileSystemOptions& options) : options_(options) {}

    std::u16string ProgramFolder() override {
        if (!options_.programFolder.empty()) return options_.programFolder;
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (length == 0) return {};
            if (length < buffer.size()) {
                const std::u16string program = FromWide(buffer.data(), length);
                return program.substr(0, program.find_last_of(u"\\/") + 1);
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    std::u16string PackagedProgramPrefix() override { return {}; }

    FolderAccess ProbeFolder(const std::u16string& folder) override {
        // A folder of a name nobody else has: made and removed, it leaves nothing behind.
        const std::string process = std::to_string(GetCurrentProcessId());
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string name = process + "-" + std::to_string(attempt);
            const std::u16string probe =
                folder + u"\\.orvane-probe-" + std::u16string(name.begin(), name.end());
            if (CreateDirectoryW(Wide(probe), nullptr)) {
                RemoveDirectoryW(Wide(probe));
                return FolderAccess::Writable;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        // "C:" alone is the drive's current folder; its root is meant.
        const std::u16string path =
            folder.size() == 2 && folder[1] == u':' ? folder + u"\\" : folder;
        const DWORD attributes = GetFileAttributesW(Wide(path));
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return FolderAccess::Missing;
        }
        return FolderAccess::ReadOnly;
    }

    std::u16string GetEnvironment(const std::u16string& name) override {
        std::vector<wchar_t> buffer(256);
        for (;;) {
            SetLastError(ERROR_SUCCESS);
            const DWORD length = GetEnvironmentVariableW(Wide(name), buffer.data(),
                                                         static_cast<DWORD>(buffer.size()));
            if (length == 0) return {};
            if (length < buffer.size()) return FromWide(buffer.data(), length);
            buffer.resize(length);  // the size needed, terminator included
        }
    }

    std::u16string ListFirstName(const std::u16string& path, bool foldersCount) override {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(Wide(LongPathForm(path)), &found);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (MeansNoMatch(error)) return {};
            Raise("cannot list", error);
        }
        std::u16string name;
        do {
            const std::wstring_view entry = found.cFileName;
            const DWORD attributes = found.dwFileAttributes;
            if (entry == L"." || entry == L"..") continue;
            if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) continue;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !foldersCount) continue;
            name = FromWide(entry.data(), entry.size());
            break;
        } while (FindNextFileW(search, &found));
        const DWORD error = name.empty() ? GetLastError() : ERROR_NO_MORE_FILES;
        FindClose(search);
        if (!MeansNoMatch(error)) Raise("cannot list", error);
        return name;
    }

    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder,
                                              bool foldersCount) override {
        auto listing = std::make_unique<WindowsFolderListing>(foldersCount);
        listing->Read(folder);
        return listing;
    }

    void MakeFolder(const std::u16string& path) override {
        if (!held_.MayWrite(path)) Raise("cannot make folder", ERROR_PATH_NOT_FOUND);
        if (!CreateDirectoryW(Wide(LongPathForm(path)), nullptr))
            Raise("cannot make folder", GetLastError());
    }

    void WriteFileBytes(const std::u16string& path, const Bytes& bytes) override {
        // A new file beside the target, filled and flushed, then moved over it: the target
        // holds the old bytes or all of the new ones, whenever the program stops.
        if (!held_.MayWrite(path)) Raise("cannot write", ERROR_PATH_NOT_FOUND);
        std::u16string temporary;
        HANDLE file = INVALID_HANDLE_VALUE;
        for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
            const std::string number = std::to_string(attempt);
            temporary = path + u".new" + std::u16string(number.begin(), number.end());
            file = CreateFileW(Wide(LongPathForm(temporary)), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
        }
        if (file == INVALID_HANDLE_VALUE) Raise("cannot write", GetLastError());

        DWORD error = ERROR_SUCCESS;
        for (std::size_t written = 0; error == ERROR_SUCCESS && written < bytes.size();) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
            DWORD now = 0;
            if (!WriteFile(file, bytes.data() + written, chunk, &now, nullptr)) {
                error = GetLastError();
            }
            written += now;
        }
        if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
        if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
        if (error == ERROR_SUCCESS &&
            !MoveFileExW(Wide(LongPathForm(temporary)), Wide(LongPathForm(path)),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = GetLastError();
        }
        if (error != ERROR_SUCCESS) {
            DeleteFileW(Wide(LongPathForm(temporary)));
            Raise("cannot write", error);
        }
    }

    void Sleep(std::uint32_t milliseconds) override {
        ::Sleep(std::min(milliseconds, options_.longestPauseMilliseconds));
    }

    std::int32_t FileOperation(const ShellFileOperation& operation) override {
        // A copy into the held folder only while its path leads to it.
        if (operation.function == kFoCopy && !held_.MayWrite(FirstPath(operation.to))) {
            if (operation.leftOut != nullptr) {
                operation.leftOut->push_back(
                    {FirstPath(operation.from), LeftOutItem::Reason::Failed});
            }
            return ERROR_PATH_NOT_FOUND;
        }
        // The shell walks into links and loops through them, and passes over long paths
        // without a word: such trees are walked here instead.
        if (!ShellCanCarryOut(operation)) return RunLinkSafe(operation, operation.leftOut);
        const std::int32_t result = RunShell(operation);
        // The shell has shown what failed; the export names it too, in its own words.
        if (result != 0 && operation.leftOut != nullptr) {
            operation.leftOut->push_back({FirstPath(operation.from), LeftOutItem::Reason::Failed});
        }
        return result;
    }

    FolderHold HoldFolder(const std::u16string& path) override { return held_.Hold(path); }
    bool HeldFolderInPlace() override { return held_.InPlace(); }
    void ReleaseFolder() override { held_.Release(); }

  private:
    static std::u16string FirstPath(const std::vector<std::u16string>& paths) {
        return paths.empty() ? std::u16string() : paths.front();
    }

    static std::int32_t RunShell(const ShellFileOperation& operation) {
        // Exactly the record the shell is asked with: no owner window, the two path lists,
        // the flags, and nothing else.
        SHFILEOPSTRUCTW record{};
        record.hwnd = nullptr;
        record.wFunc = operation.function;
        const std::u16string from = ShellPathList(operation.from);
        const std::u16string to = ShellPathList(operation.to);
        record.pFrom = Wide(from);
        record.pTo = operation.to.empty() ? nullptr : Wide(to);
        record.fFlags = operation.flags;
        record.fAnyOperationsAborted = FALSE;
        record.hNameMappings = nullptr;
        record.lpszProgressTitle = nullptr;
        // The shell is loaded by the first export, not with the program.
        static const auto fileOperation =
            SystemFunction<decltype(&::SHFileOperationW)>(L"shell32.dll", "SHFileOperationW");
        if (fileOperation == nullptr) return ERROR_DLL_NOT_FOUND;
        return fileOperation(&record);
    }

    PlatformFileSystemOptions options_;
    HeldFolder held_;
};

}  // namespace

std::unique_ptr<FileSystemApi> OpenPlatformFileSystem(const PlatformFileSystemOptions& options) {
    return std::make_unique<WindowsFileSystem>(options);
}

}  // namespace orvane
