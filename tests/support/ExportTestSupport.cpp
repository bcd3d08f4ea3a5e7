// Real temporary trees, and observers of the export's calls, for the export's tests.
#include "tests/support/ExportTestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "export/PlatformFileSystem.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvane::testing {

std::u16string Text(const fs::path& path) { return path.u16string(); }

#ifdef _WIN32

namespace {

// std::filesystem stops at 260 characters here: the tree is walked through \\?\ paths.
std::string ReadLong(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read a file");
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    // Reads in 4096-byte chunks until ReadFile fails or reports zero bytes at the end of the file.
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        content.append(buffer, got);
    }
    CloseHandle(file);
    return content;
}

void SnapshotInto(const std::wstring& folder, const std::string& relative,
                  std::map<std::string, std::string>& entries) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A folder that cannot be searched adds nothing, without an error.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        // FindFirstFileW lists . and .., which would otherwise recurse without end.
        if (name == L"." || name == L"..") continue;
        const std::string path = (relative.empty() ? "" : relative + "/") + fs::path(name).string();
        // The reparse point test comes first: a directory link also carries the directory
        // attribute and would otherwise be walked into.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            entries[path] = "<link>";
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entries[path] = "<dir>";
            SnapshotInto(folder + L"\\" + name, path, entries);
        } else {
            entries[path] = ReadLong(folder + L"\\" + name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    SnapshotInto(L"\\\\?\\" + fs::absolute(folder).make_preferred().wstring(), "", entries);
    return entries;
}

#else

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    // A missing folder gives an empty map instead of the iterator's throw.
    if (!fs::exists(fs::symlink_status(folder))) return entries;
    // The iterator does not follow directory links by default, so a link is listed but its target
    // is never walked.
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        // Lexically: fs::relative would resolve a link to where it points.
        const std::string name = it->path().lexically_relative(folder).generic_string();
        // is_symlink is tested first because is_directory follows the link.
        if (it->is_symlink()) {
            entries[name] = "<link>";
        } else if (it->is_directory()) {
            entries[name] = "<dir>";
        } else {
            entries[name] = ReadFile(it->path());
        }
    }
    return entries;
}

#endif

std::unique_ptr<FileSystemApi> OpenRealFiles(ShellFeedback& feedback) {
    PlatformFileSystemOptions options;
    // Only the feedback differs from the default options.
    options.feedback = &feedback;
    return OpenPlatformFileSystem(options);
}

void SetVariable(const char* name, const std::u16string& value) {
#ifdef _WIN32
    // The name is widened one char at a time, which holds for ASCII names.
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    // char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the text passes through
    // unchanged.
    SetEnvironmentVariableW(wideName.c_str(), reinterpret_cast<const wchar_t*>(value.c_str()));
#else
    setenv(name, fs::path(value).string().c_str(), 1);
#endif
}

void UnsetVariable(const char* name) {
#ifdef _WIN32
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    // A null value removes the variable.
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
#else
    unsetenv(name);
#endif
}

void SetHidden([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    // The mark is ORed into the current attributes, so marks already set stay.
    SetFileAttributesW(path.wstring().c_str(),
                       GetFileAttributesW(path.wstring().c_str()) | FILE_ATTRIBUTE_HIDDEN);
#endif
}

void SetSystem([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    SetFileAttributesW(path.wstring().c_str(),
                       GetFileAttributesW(path.wstring().c_str()) | FILE_ATTRIBUTE_SYSTEM);
#endif
}

#ifdef _WIN32

namespace {

// Wine's own calls, looked up at run time: none of them exist on Windows.
bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string UnixPath(const fs::path& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    // The pointer goes through void* to get from FARPROC to the Wine call's type; it is null when
    // the call is absent.
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unix = toUnix != nullptr ? toUnix(path.wstring().c_str()) : nullptr;
    if (unix == nullptr) throw std::runtime_error("no Unix path for " + path.string());
    // The name is copied out before its memory goes back to the process heap.
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Runs a Unix tool from Wine and waits until `done` holds (Wine gives no exit code for it).
template <class Done>
void RunUnixTool(const std::wstring& tool, const std::vector<std::string>& arguments, Done done) {
    std::wstring line = tool;
    for (const std::string& argument : arguments) {
        // Each argument is quoted, so paths with spaces reach the tool whole.
        line += L" \"" + fs::path(argument).wstring() + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The tool is started from /bin, reached through drive Z:.
    if (!CreateProcessW((L"Z:\\bin\\" + tool).c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
        throw std::runtime_error("cannot run a Unix tool from Wine");
    }
    // Both handles are closed at once: the outcome is learned from done, not from the process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Polls every 20 ms and throws once more than 20000 ms have passed, about a thousand tries.
    for (int waited = 0; !done(); waited += 20) {
        if (waited > 20000) throw std::runtime_error("the Unix tool did not finish");
        ::Sleep(20);
    }
}

// True only when a search for the exact path finds an entry.
bool Listed(const fs::path& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(path.wstring().c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

}  // namespace

void MakeLink(const fs::path& link, const fs::path& target) {
    if (UnderWine()) {
        // An absolute target becomes its Unix path; a relative one stays as text, so the link
        // resolves from its own folder.
        const std::string to = target.is_absolute() ? UnixPath(target) : target.generic_string();
        // Waits until Windows calls see the new link.
        RunUnixTool(L"ln", {"-s", to, UnixPath(link)}, [&] { return Listed(link); });
        return;
    }
    // The relative target is resolved only to choose the directory flag; the link stores target as
    // it was given.
    const fs::path resolved = target.is_absolute() ? target : link.parent_path() / target;
    // This flag lets developer mode make links without administrator rights.
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (fs::is_directory(resolved)) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (!CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), flags)) {
        throw std::runtime_error("cannot make a link at " + link.string());
    }
}

void RemoveLink(const fs::path& link) {
    if (UnderWine()) {
        RunUnixTool(L"rm", {"-f", UnixPath(link)}, [&] { return !Listed(link); });
        return;
    }
    // A directory link is removed with RemoveDirectoryW; when that fails, the path is deleted as a
    // file link.
    if (!RemoveDirectoryW(link.wstring().c_str())) DeleteFileW(link.wstring().c_str());
}

bool LinksRemovableAsLinks() { return !UnderWine(); }

#else

// create_symlink takes the target first, then the link.
void MakeLink(const fs::path& link, const fs::path& target) { fs::create_symlink(target, link); }

void RemoveLink(const fs::path& link) { fs::remove(link); }

bool LinksRemovableAsLinks() { return true; }

#endif

// The folder is named inside the text, and the title is fixed rather than kApplicationTitle.
ShownMessage ExistingFolderQuestion(const std::u16string& exportFolder) {
    return {
        u"A Orvane-USB directory already exists. Procceding will delete *all* files and "
        u"directory in " +
            exportFolder + u".\r\n\r\nDelete 'Orvane-USB'?",
        MessageIcon::Question, MessageButtons::YesNo, u"Orvane Config"};
}

ShownMessage ClosingMessage(const std::u16string& exportFolder) {
    return {u"Copy '" + exportFolder + u"' to your USB stick, run Orvane.exe and have fun.",
            MessageIcon::Information, MessageButtons::Ok, kApplicationTitle};
}

void RecordingFileSystem::Sleep(std::uint32_t milliseconds) {
    // The digits are ASCII, so widening them one char at a time is exact: 500 gives "sleep 500".
    const std::string number = std::to_string(milliseconds);
    calls.push_back(u"sleep " + std::u16string(number.begin(), number.end()));
    real_.Sleep(milliseconds);
}

std::int32_t RecordingFileSystem::FileOperation(const ShellFileOperation& operation) {
    operations.push_back(operation);
    // The paths of a list, for reading.
    const auto shown = [](const std::vector<std::u16string>& paths) {
        std::u16string text;
        for (const std::u16string& path : paths) text += (text.empty() ? u"" : u" ") + path;
        return text;
    };
    // Every operation other than kFoCopy is written down as a delete.
    if (operation.function == kFoCopy) {
        calls.push_back(u"copy " + shown(operation.from) + u" -> " + shown(operation.to));
    } else {
        calls.push_back(u"delete " + shown(operation.from));
    }
    // Recorded before forwarding, so a failing call still appears in calls and operations.
    return real_.FileOperation(operation);
}

void RecordingFeedback::ProgressBegin(const std::u16string& caption, std::uint64_t total) {
    captions.push_back(caption);
    totals.push_back(total);
}

bool RecordingFeedback::ProgressAdvance(std::uint64_t done) {
    advances.push_back(done);
    // Answers stop once done reaches stopAfter: with stopAfter 100, an advance of 99 returns true
    // and one of 100 returns false; the default UINT64_MAX stops only at that very value.
    return done < stopAfter;
}

}  // namespace orvane::testing
