// Real temporary trees, and observers of the export's calls, for the export's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "export/FileSystemApi.h"
#include "export/PathSeparator.h"
#include "export/ShellFeedback.h"
#include "platform/RegistryApi.h"
#ifndef _WIN32
#include "tests/support/BindMount.h"
#endif
#include "tests/support/CountingRegistry.h"
#include "tests/support/FileContent.h"
#include "tests/support/ScriptedAnswers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStore.h"

namespace orvane::testing {

namespace fs = std::filesystem;

// The path as the program's text, joined with the platform's separator.
std::u16string Text(const fs::path& path);
inline std::u16string Sep() { return std::u16string(1, kPathSeparator); }

// Every entry under `folder`, hidden ones included: relative path (with "/") -> "<dir>" for a
// folder, "<link>" for a symbolic link, otherwise the file's content.
std::map<std::string, std::string> Snapshot(const fs::path& folder);

// The platform's real file system with its defaults, telling `feedback` of its copies' progress
// and failures.
std::unique_ptr<FileSystemApi> OpenRealFiles(ShellFeedback& feedback);

// Sets or removes a variable of this process's environment.
void SetVariable(const char* name, const std::u16string& value);
void UnsetVariable(const char* name);

// Windows: marks a file hidden or system. Linux has no such marks: does nothing.
void SetHidden(const fs::path& path);
void SetSystem(const fs::path& path);

// Makes `link` a symbolic link to `target` (a path, or a text relative to the link's folder),
// as a user's tools make one: on Linux a symbolic link, under Wine a link on the Unix side
// (Wine 8's CreateSymbolicLinkW makes nothing), on Windows a symbolic link. Throws when none
// could be made.
void MakeLink(const fs::path& link, const fs::path& target);

// Removes a link made by MakeLink as a link, whatever it points to.
void RemoveLink(const fs::path& link);

// Whether links are removed as links by the platform's own calls: not under Wine, which
// always opens what a Unix link points to.
bool LinksRemovableAsLinks();

// A real file system whose calls are written down, in order, as they pass through.
class RecordingFileSystem : public FileSystemApi {
  public:
    explicit RecordingFileSystem(FileSystemApi& real) : real_(real) {}

    std::u16string ProgramFolder() override { return real_.ProgramFolder(); }
    std::u16string PackagedProgramPrefix() override { return real_.PackagedProgramPrefix(); }
    FolderAccess ProbeFolder(const std::u16string& folder) override {
        probed.push_back(folder);
        const FolderAccess found = real_.ProbeFolder(folder);
        const auto answer = probeAnswers.find(folder);
        return answer != probeAnswers.end() ? answer->second : found;
    }
    std::u16string GetEnvironment(const std::u16string& name) override {
        return real_.GetEnvironment(name);
    }
    std::u16string ListFirstName(const std::u16string& path, bool foldersCount) override {
        listed.push_back(path);
        if (path == unlistablePath) throw FileSystemError("cannot list");
        return real_.ListFirstName(path, foldersCount);
    }
    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder,
                                              bool foldersCount) override {
        listedFolders.push_back(folder);
        if (foldersUnreadable) throw FileSystemError("cannot read the folder whole");
        return real_.ListFolder(folder, foldersCount);
    }
    void MakeFolder(const std::u16string& path) override {
        calls.push_back(u"mkdir " + path);
        real_.MakeFolder(path);
    }
    void WriteFileBytes(const std::u16string& path, const Bytes& bytes) override {
        calls.push_back(u"write " + path);
        real_.WriteFileBytes(path, bytes);
    }
    void Sleep(std::uint32_t milliseconds) override;
    std::int32_t FileOperation(const ShellFileOperation& operation) override;
    FolderHold HoldFolder(const std::u16string& path) override { return real_.HoldFolder(path); }
    bool HeldFolderInPlace() override { return real_.HeldFolderInPlace(); }
    void ReleaseFolder() override { real_.ReleaseFolder(); }

    std::vector<std::u16string> calls;  // "sleep 500", "copy <from> -> <to>", "delete <from>"...
    std::vector<ShellFileOperation> operations;
    std::vector<std::u16string> probed;         // the folders tried for writing
    std::vector<std::u16string> listed;         // the paths listed, FileExists's included
    std::vector<std::u16string> listedFolders;  // the folders read whole, with ListFolder
    bool foldersUnreadable = false;             // every ListFolder fails
    std::u16string unlistablePath;              // ListFirstName fails for this path
    // What the probe answers for these folders, once it has tried them: a folder that a
    // read-only mount would refuse, or one whose export folder alone cannot be made.
    std::map<std::u16string, FolderAccess> probeAnswers;

  private:
    FileSystemApi& real_;
};

// The export's question about an old export folder and its closing message, as they name
// `exportFolder` (the folder Orvane-USB itself).
ShownMessage ExistingFolderQuestion(const std::u16string& exportFolder);
ShownMessage ClosingMessage(const std::u16string& exportFolder);

// Stands in for the progress and error windows; remembers what they were asked to show.
class RecordingFeedback : public ShellFeedback {
  public:
    void ProgressBegin(const std::u16string& caption, std::uint64_t total) override;
    bool ProgressAdvance(std::uint64_t done) override;
    void ProgressEnd() override { ++ends; }
    void ReportError(const std::u16string& title, const std::u16string& text) override {
        errors.push_back(title + u": " + text);
    }

    std::vector<std::u16string> captions;
    std::vector<std::uint64_t> totals;
    std::vector<std::uint64_t> advances;
    int ends = 0;
    std::vector<std::u16string> errors;
    std::uint64_t stopAfter = UINT64_MAX;  // answers "stop" once this much is done
};

}  // namespace orvane::testing
