// What the export's copies and deletions passed over, gathered for one warning at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/FileSystemApi.h"

namespace orvane {

// An entry passed over, with the kind of operation that passed over it.
struct PassedOverEntry {
    LeftOutItem item;
    bool removing = false;  // by the deletion of the old export folder, else by a copy
    bool operator==(const PassedOverEntry&) const = default;
};

// The file system beneath one export run: every call goes on to `files`, and each copy or
// deletion also hands in a list of what it passed over, kept here in order.
class PassedOverEntries final : public FileSystemApi {
  public:
    explicit PassedOverEntries(FileSystemApi& files) : files_(files) {}

    const std::vector<PassedOverEntry>& entries() const { return entries_; }

    // Whether a deletion left `path` in place because it is a link it could not remove by itself.
    bool KeptLink(const std::u16string& path) const;

    std::u16string ProgramFolder() override { return files_.ProgramFolder(); }
    std::u16string PackagedProgramPrefix() override { return files_.PackagedProgramPrefix(); }
    FolderAccess ProbeFolder(const std::u16string& folder) override {
        return files_.ProbeFolder(folder);
    }
    std::u16string GetEnvironment(const std::u16string& name) override {
        return files_.GetEnvironment(name);
    }
    std::u16string ListFirstName(const std::u16string& path, bool foldersCount) override {
        return files_.ListFirstName(path, foldersCount);
    }
    std::unique_ptr<FolderListing> ListFolder(const std::u16string& folder,
                                              bool foldersCount) override {
        return files_.ListFolder(folder, foldersCount);
    }
    void MakeFolder(const std::u16string& path) override { files_.MakeFolder(path); }
    void WriteFileBytes(const std::u16string& path, const Bytes& bytes) override {
        files_.WriteFileBytes(path, bytes);
    }
    void Sleep(std::uint32_t milliseconds) override { files_.Sleep(milliseconds); }
    std::int32_t FileOperation(const ShellFileOperation& operation) override;
    FolderHold HoldFolder(const std::u16string& path) override { return files_.HoldFolder(path); }
    bool HeldFolderInPlace() override { return files_.HeldFolderInPlace(); }
    void ReleaseFolder() override { files_.ReleaseFolder(); }

  private:
    FileSystemApi& files_;
    std::vector<PassedOverEntry> entries_;
};

// The text of the warning that names every entry passed over, for an export into
// `exportFolder`; `ending`, when not empty, closes it as a paragraph of its own. At most
// kPassedOverLinesShown entries are named one a line, and a last line counts the others.
inline constexpr std::size_t kPassedOverLinesShown = 20;
std::u16string PassedOverText(const std::u16string& exportFolder,
                              const std::vector<PassedOverEntry>& entries,
                              const std::u16string& ending);

}  // namespace orvane
