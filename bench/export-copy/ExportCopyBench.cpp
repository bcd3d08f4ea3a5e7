// Times the Linux backend's folder copy, the one the export runs for each profile, on a tree.
//
//   export_copy_bench generate <folder>            makes a profile-like tree of about 200 MB
//   export_copy_bench copy <source> <target-folder> copies <source> into <target-folder>
//   export_copy_bench accounts <folder> <n>        makes a program folder and a Skype folder with
//                                                  n accounts' small profiles
//   export_copy_bench export <folder> <n>          runs the whole export there for those n
//                                                  accounts, pauses included
//
// The copy runs exactly as the export's ShellCopy does (flags 272, a progress receiver that
// asks for the whole run), without the export's pauses. Copy and export print the seconds they
// took.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "export/PlatformFileSystem.h"
#include "export/mdlmisc2.h"
#include "store/AccountTable.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the program's progress window at no cost of its own.
class CountingFeedback final : public orvane::ShellFeedback {
  public:
    void ProgressBegin(const std::u16string&, std::uint64_t total) override { total_ = total; }
    bool ProgressAdvance(std::uint64_t done) override {
        ++advances_;
        return done <= total_;
    }
    void ProgressEnd() override {}
    void ReportError(const std::u16string&, const std::u16string&) override { ++errors; }

    int errors = 0;

  private:
    std::uint64_t total_ = 0;
    std::uint64_t advances_ = 0;
};

void WriteRandomFile(const fs::path& path, std::size_t size, std::mt19937_64& random) {
    std::vector<std::uint64_t> words((size + 7) / 8);
    for (std::uint64_t& word : words) word = random();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(size));
}

// A Skype profile's shape: a few large databases and many small files in nested folders.
int Generate(const fs::path& root) {
    std::mt19937_64 random(20240601);
    fs::create_directories(root);
    std::uint64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t size = 40u << 20;
        WriteRandomFile(root / ("main" + std::to_string(i) + ".db"), size, random);
        total += size;
    }
    std::uniform_int_distribution<std::size_t> smallSize(0, 8192);
    for (int folder = 0; folder < 100; ++folder) {
        const fs::path sub =
            root / "chatsync" / std::to_string(folder / 10) / std::to_string(folder);
        fs::create_directories(sub);
        for (int file = 0; file < 100; ++file) {
            const std::size_t size = smallSize(random);
            WriteRandomFile(sub / ("msg" + std::to_string(file) + ".dat"), size, random);
            total += size;
        }
    }
    std::printf("generated %.1f MB in 10004 files\n", static_cast<double>(total) / 1e6);
    return 0;
}

int Copy(const fs::path& source, const fs::path& target) {
    CountingFeedback feedback;
    orvane::PlatformFileSystemOptions options;
    options.feedback = &feedback;
    const std::unique_ptr<orvane::FileSystemApi> files = orvane::OpenPlatformFileSystem(options);
    std::u16string from = source.u16string();
    std::u16string to = target.u16string() + u"/";

    const auto start = std::chrono::steady_clock::now();
    const std::int32_t result = orvane::ShellCopy(*files, from, to);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (result != 0 || feedback.errors != 0) {
        std::fprintf(stderr, "copy failed: %d\n", result);
        return 1;
    }
    std::printf("%.3f\n", elapsed.count());
    return 0;
}

std::u16string Login(int index) {
    const std::string login = "skype.user." + std::to_string(index);
    return {login.begin(), login.end()};
}

// Beside the program the launcher and Skype; in Skype's folder the shared settings and, for
// each account, a profile of three small files in two folders (about 6 KiB).
int MakeAccounts(const fs::path& root, int count) {
    std::mt19937_64 random(20240602);
    fs::create_directories(root / "program");
    WriteRandomFile(root / "program" / "Orvane.exe", 200000, random);
    WriteRandomFile(root / "program" / "Skype.exe", 2000000, random);
    const fs::path skype = root / "appdata" / "Skype";
    fs::create_directories(skype);
    WriteRandomFile(skype / "shared.xml", 4000, random);
    for (int i = 0; i < count; ++i) {
        const fs::path profile = skype / fs::path(Login(i));
        fs::create_directories(profile / "chatsync");
        WriteRandomFile(profile / "main.db", 4096, random);
        WriteRandomFile(profile / "config.xml", 1500, random);
        WriteRandomFile(profile / "chatsync" / "a.dat", 600, random);
    }
    return 0;
}

// Nothing in it: Skype is beside the program, so the export reads no registry value.
class NoRegistry final : public orvane::RegistryApi {
  public:
    orvane::RegStatus OpenKey(orvane::RegKey, const std::u16string&, orvane::RegKey&) override {
        return 2;
    }
    orvane::RegStatus CreateKey(orvane::RegKey, const std::u16string&, orvane::RegKey&) override {
        return 5;
    }
    orvane::RegStatus QueryValue(orvane::RegKey, const std::u16string&, std::uint32_t&,
                                 std::uint8_t*, std::uint32_t&) override {
        return 2;
    }
    orvane::RegStatus SetValue(orvane::RegKey, const std::u16string&, std::uint32_t,
                               const std::uint8_t*, std::uint32_t) override {
        return 5;
    }
    void CloseKey(orvane::RegKey) override {}
    orvane::RegStatus DeleteKey(orvane::RegKey, const std::u16string&) override { return 2; }
    orvane::RegFailure LastFailure() const override { return {}; }
    std::u16string FailureAdvice(const orvane::RegFailure&) const override { return u""; }
    std::u16string ForeignStoreAdvice(const std::u16string&) const override { return u""; }
};

// Answers Yes to the question; counts the warnings, of which a complete run shows none.
class Answers final : public orvane::MessageBoxApi {
  public:
    orvane::MessageAnswer ShowMessage(const std::u16string&, orvane::MessageIcon icon,
                                      orvane::MessageButtons, const std::u16string&) override {
        if (icon == orvane::MessageIcon::Warning) ++warnings;
        return orvane::MessageAnswer::Yes;
    }

    int warnings = 0;
};

// The program's folder is the bench's own and can be written: no folder is ever asked for.
class NoChooser : public orvane::FolderChooserApi {
  public:
    orvane::ChosenFolder ChooseFolder(const std::u16string&, const std::u16string&) override {
        return {};
    }
};

int Export(const fs::path& root, int count) {
    setenv("APPDATA", (root / "appdata").c_str(), 1);
    CountingFeedback feedback;
    orvane::PlatformFileSystemOptions options;
    options.programFolder = (root / "program").u16string();
    options.feedback = &feedback;
    const std::unique_ptr<orvane::FileSystemApi> files = orvane::OpenPlatformFileSystem(options);
    orvane::ResetAccountTable();
    for (int i = 0; i < count; ++i) orvane::AppendAccount(Login(i), u"password");
    NoRegistry registry;
    Answers messages;
    NoChooser chooser;

    const auto start = std::chrono::steady_clock::now();
    orvane::ExportToUsb(*files, registry, messages, chooser);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (feedback.errors != 0 || messages.warnings != 0) {
        std::fprintf(stderr, "export incomplete: %d copy errors, %d warnings\n", feedback.errors,
                     messages.warnings);
        return 1;
    }
    std::printf("%.3f\n", elapsed.count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "generate") return Generate(args[1]);
    if (args.size() == 3 && args[0] == "copy") return Copy(args[1], args[2]);
    if (args.size() == 3 && args[0] == "accounts") {
        return MakeAccounts(args[1], std::atoi(args[2].c_str()));
    }
    if (args.size() == 3 && args[0] == "export") return Export(args[1], std::atoi(args[2].c_str()));
    std::fprintf(stderr,
                 "usage: export_copy_bench generate <folder>\n"
                 "       export_copy_bench copy <source> <target-folder>\n"
                 "       export_copy_bench accounts <folder> <n>\n"
                 "       export_copy_bench export <folder> <n>\n");
    return 2;
}
