// Real temporary trees, and observers of the export's calls, for the export's tests.
#include "tests/export/ExportTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace orvane::testing {

// Returns the path as UTF-16 text, the form in which the export's calls and messages take paths,
// so tests can build expected strings from real paths.
std::u16string Text(const fs::path& path) { return path.u16string(); }

// Opens for binary truncation, so an existing file is replaced whole and no newline translation
// happens. The stream is checked only after writing, so a failed open and a failed write both
// throw.
void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Reads the whole file in binary mode, byte for byte, and throws when it cannot be opened, so a
// missing export entry fails the test loudly.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Describes a tree as a sorted map from '/'-separated relative paths to "<link>", "<dir>" or file
// contents, so a whole tree compares with one equality; for example folder/a/b.txt gives "a" ->
// "<dir>" and "a/b.txt" -> its bytes. A missing folder gives an empty map.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    // symlink_status does not follow links, so a folder that is itself a link still counts as
    // present.
    if (!fs::exists(fs::symlink_status(folder))) return entries;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), folder).generic_string();
        // Tested before is_directory, which follows links: a link to a folder is recorded as
        // "<link>", and the iterator does not descend into it by default.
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

// On Windows the name is widened one char at a time, which is only correct for ASCII names, and
// the UTF-16 value is passed as wchar_t, which is 16 bits there. Elsewhere the value goes through
// fs::path into the narrow native encoding, and the third argument 1 replaces any existing value.
void SetVariable(const char* name, const std::u16string& value) {
#ifdef _WIN32
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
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
    // ORed into the current attributes so that the others are kept; on other platforms the call
    // does nothing.
    SetFileAttributesW(path.wstring().c_str(),
                       GetFileAttributesW(path.wstring().c_str()) | FILE_ATTRIBUTE_HIDDEN);
#endif
}

void SetSystem([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    // Same as SetHidden: the system bit is added and every other attribute is kept.
    SetFileAttributesW(path.wstring().c_str(),
                       GetFileAttributesW(path.wstring().c_str()) | FILE_ATTRIBUTE_SYSTEM);
#endif
}

void RecordingFileSystem::Sleep(std::uint32_t milliseconds) {
    const std::string number = std::to_string(milliseconds);
    // Records the pause the caller asked for, such as "sleep 500", even when the wrapped file
    // system pauses for less.
    calls.push_back(u"sleep " + std::u16string(number.begin(), number.end()));
    real_.Sleep(milliseconds);
}

std::int32_t RecordingFileSystem::FileOperation(const ShellFileOperation& operation) {
    // The whole operation is kept so tests can check function, flags, sources and targets, besides
    // the readable line in calls.
    operations.push_back(operation);
    // The lists without their closing NULs, for reading.
    const auto shown = [](std::u16string list) {
        while (!list.empty() && list.back() == u'\0') list.pop_back();
        // Any function other than kFoCopy is written to calls as a delete. The result is whatever
        // the wrapped file system returns.
        return list;
    };
    if (operation.function == kFoCopy) {
        calls.push_back(u"copy " + shown(operation.from) + u" -> " + shown(operation.to));
    } else {
        calls.push_back(u"delete " + shown(operation.from));
    }
    return real_.FileOperation(operation);
}

MessageAnswer RecordingMessages::ShowMessage(const std::u16string& text, MessageIcon icon,
                                             MessageButtons buttons, const std::u16string& title) {
    // Every message is recorded. An Ok-only message needs no answer, so it consumes nothing; other
    // messages take answers front first and fall back to No once the list is empty. For example,
    // with answers {Yes}, a first YesNo question gets Yes and a second gets No.
    shown.push_back(ShownMessage{text, icon, buttons, title});
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers.empty()) return MessageAnswer::No;
    const MessageAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void RecordingFeedback::ProgressBegin(const std::u16string& caption, std::uint64_t total) {
    // Captions and totals are kept in parallel vectors, one index per progress run.
    captions.push_back(caption);
    totals.push_back(total);
}

bool RecordingFeedback::ProgressAdvance(std::uint64_t done) {
    advances.push_back(done);
    // Returning false asks the caller to stop: with stopAfter 3, the advances 1 and 2 continue and
    // 3 stops.
    return done < stopAfter;
}

#ifndef _WIN32
// failure_ keeps the reason for the caller. mounted_ is set only after the bind succeeds and stays
// set if the read-only remount fails, so the destructor undoes exactly the bind that exists.
ReadOnlyFolder::ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
    // Bound onto itself, then made read-only: a second step, since the first ignores MS_RDONLY.
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure_ = std::string("cannot mount here (") + std::strerror(errno) +
                   "): the test needs root, or CAP_SYS_ADMIN in its namespace";
        return;
    }
    mounted_ = true;
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        failure_ = std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // A plain unmount is tried first; if it fails, for example because the mount is busy, a lazy
    // detach removes it anyway.
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
}
#endif

}  // namespace orvane::testing
