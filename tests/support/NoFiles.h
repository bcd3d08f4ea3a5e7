// A file system with nothing in it, for tests that never reach files, and a base for stubs that
// answer one call from a script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/FileSystemApi.h"

namespace orvane::testing {

class NoFiles : public FileSystemApi {
  public:
    std::u16string ProgramFolder() override { return u"C:\\Program Files\\Orvane\\"; }
    std::u16string PackagedProgramPrefix() override { return {}; }
    // Whatever is made here is taken and forgotten, so every folder can be written.
    FolderAccess ProbeFolder(const std::u16string&) override { return FolderAccess::Writable; }
    std::u16string GetEnvironment(const std::u16string&) override { return {}; }
    std::u16string ListFirstName(const std::u16string&, bool) override { return {}; }
    std::unique_ptr<FolderListing> ListFolder(const std::u16string&, bool) override {
        throw FileSystemError("not listed here");
    }
    void MakeFolder(const std::u16string&) override {}
    void WriteFileBytes(const std::u16string&, const Bytes&) override {}
    void Sleep(std::uint32_t) override {}
    std::int32_t FileOperation(const ShellFileOperation&) override { return 0; }
    FolderHold HoldFolder(const std::u16string&) override { return FolderHold::Missing; }
    bool HeldFolderInPlace() override { return true; }
    void ReleaseFolder() override {}
};

}  // namespace orvane::testing
