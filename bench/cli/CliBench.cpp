// The command line at scale: `list` over 100,000 saved accounts beside the load of the store
// alone, and `import` of a 100,000-row file, in one run against the real SQLite store.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/CommandLine.h"
#include "export/PlatformFileSystem.h"
#include "platform/PlatformRegistry.h"
#include "platform/Utf8.h"
#include "store/StoredSettings.h"

namespace orvane {
namespace {

constexpr int kAccounts = 100000;

// Standard output into /dev/null, through the same UTF-8 encoding and writes as the terminal's.
class NullConsole final : public CommandConsole {
  public:
    NullConsole() : sink_(::open("/dev/null", O_WRONLY)) {}
    ~NullConsole() override { ::close(sink_); }

    void WriteOut(const std::u16string& text) override {
        const std::string bytes = ShownAsUtf8(text);
        benchmark::DoNotOptimize(::write(sink_, bytes.data(), bytes.size()));
    }
    void WriteError(const std::u16string& text) override { WriteOut(text); }
    bool InputIsTerminal() override { return false; }
    InputLine ReadHiddenLine(const std::u16string&) override { return {}; }
    InputLine ReadInputLine() override { return {}; }

  private:
    int sink_;
};

// Messages of the load (none once the store holds accounts) are dropped.
class NoMessages final : public MessageBoxApi {
  public:
    MessageAnswer ShowMessage(const std::u16string&, MessageIcon, MessageButtons,
                              const std::u16string&) override {
        return MessageAnswer::No;
    }
};

struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "orvane-cli-bench";
    Folder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        ::setenv("ORVANE_USER_STORE", (path / "user.db").c_str(), 1);
        ::setenv("ORVANE_MACHINE_STORE", (path / "machine.db").c_str(), 1);
        std::ofstream csv(path / "accounts.csv", std::ios::binary);
        csv << "login,password\n";
        // Logins and passwords as long as real ones, some with characters beyond ASCII.
        for (int i = 0; i < kAccounts; ++i) {
            csv << "user." << i << (i % 10 == 0 ? "\xC3\xA9t\xC3\xA9" : "") << "@example.org,"
                << "pass-" << i * 7919 << "-word\n";
        }
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::u16string Csv() const {
        const std::string text = (path / "accounts.csv").string();
        return std::u16string(text.begin(), text.end());
    }
    void EmptyStore() const { std::filesystem::remove(path / "user.db"); }
};

const Folder& TheFolder() {
    static const Folder folder;
    return folder;
}

int Run(const std::vector<std::u16string>& arguments) {
    NullConsole console;
    CommandServices services{console,
                             [] { return OpenPlatformRegistry(); },
                             [](MessageBoxApi&) { return OpenPlatformFileSystem(); },
                             u"orvane-config",
                             {}};
    return RunCommandLine(arguments, services);
}

void Seeded() {
    static const bool seeded = [] {
        TheFolder().EmptyStore();
        return Run({u"import", TheFolder().Csv()}) == 0;
    }();
    if (!seeded) std::abort();
}

// What every command pays before it does anything: the load the window does at start.
void BM_LoadStore(benchmark::State& state) {
    Seeded();
    NoMessages messages;
    for (auto _ : state) {
        const std::unique_ptr<RegistryApi> registry = OpenPlatformRegistry();
        StoredValues loaded;
        if (LoadStoredAccounts(*registry, messages, loaded) != LoadOutcome::Loaded) std::abort();
    }
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ListCommand(benchmark::State& state) {
    Seeded();
    for (auto _ : state) {
        if (Run({u"list"}) != 0) std::abort();
    }
}
BENCHMARK(BM_ListCommand)->Unit(benchmark::kMillisecond)->MinTime(2);

// Each round from an empty store: the check of every row, the load and one save.
void BM_Import100k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TheFolder().EmptyStore();
        state.ResumeTiming();
        if (Run({u"import", TheFolder().Csv()}) != 0) std::abort();
    }
}
BENCHMARK(BM_Import100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
