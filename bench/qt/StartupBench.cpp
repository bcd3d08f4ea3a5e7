// Time from starting a process to its window first being exposed, and its peak resident memory
// by then: the Linux program (over a store of saved accounts, so no notice comes first) beside
// two yardsticks in a binary of their own that links Qt Widgets alone, a bare Qt window and one
// with a line of text, taking turns in the same run. Usage: qt_startup_bench [runs per kind,
// default 20] [account counts, default 5; a store without accounts would show the first start's
// notice]. Runs under whatever display the environment names (QT_QPA_PLATFORM, DISPLAY). For each
// count of accounts the program starts over a store that holds that many, the counts taking turns
// too; each figure is printed with its yardstick and their ratio: the program against the label
// window, the program at each count against its time and memory at the first. Above five accounts,
// Delete, Add and Modify are timed too, from the click until the list is drawn again.
// ORVANE_QT_STARTUP_PROBE, when set, names another build's probe to start instead of this build's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/PlatformRegistry.h"
#include "platform/Registry.h"
#include "store/StoredSettings.h"

extern char** environ;

namespace {

using namespace std::string_literals;

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Sample {
    double appMs = 0;        // process start to QApplication made
    double shownMs = 0;      // process start to the window's first expose
    double rssKb = 0;        // peak resident memory at the first expose
    double deleteMs = 0;     // click on Delete until the list is drawn again
    double addMs = 0;        // click on the dialog's OK until the list is drawn again
    double modifyMs = 0;     // the same, the dialog opened with Modify
    double deleteCpuMs = 0;  // the same, as CPU time of the program's window thread
    double addCpuMs = 0;
    double modifyCpuMs = 0;
    int items = 0;
};

// Starts the probe and reads its readings; false when it did not report a window.
bool RunProbe(const char* kind, Sample& sample) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Another build's probe may be named, to set two builds side by side on the same machine.
    // The yardsticks are a binary of their own, which links Qt Widgets alone.
    const char* otherProbe = std::getenv("ORVANE_QT_STARTUP_PROBE");
    const bool yardstick = std::strcmp(kind, "minimal") == 0 || std::strcmp(kind, "text") == 0;
    std::string probe = yardstick               ? ORVANE_QT_YARDSTICK
                        : otherProbe != nullptr ? otherProbe
                                                : ORVANE_QT_STARTUP_PROBE;
    std::string mode = kind;
    char* argv[] = {probe.data(), mode.data(), nullptr};
    pid_t child = 0;
    const long long started = MonotonicNanoseconds();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return false;
    }
    std::string output;
    char buffer[256];
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    std::istringstream lines(output);
    std::string name;
    long long at = 0;
    bool shown = false;
    while (lines >> name >> at) {
        const double ms = static_cast<double>(at - started) / 1e6;
        if (name == "app") sample.appMs = ms;
        if (name == "shown") {
            sample.shownMs = ms;
            shown = true;
        }
        if (name == "rss") sample.rssKb = static_cast<double>(at);
        if (name == "delete") sample.deleteMs = static_cast<double>(at) / 1e6;
        if (name == "add") sample.addMs = static_cast<double>(at) / 1e6;
        if (name == "modify") sample.modifyMs = static_cast<double>(at) / 1e6;
        if (name == "delete-cpu") sample.deleteCpuMs = static_cast<double>(at) / 1e6;
        if (name == "add-cpu") sample.addCpuMs = static_cast<double>(at) / 1e6;
        if (name == "modify-cpu") sample.modifyCpuMs = static_cast<double>(at) / 1e6;
        if (name == "items") sample.items = static_cast<int>(at);
    }
    return shown;
}

struct Summary {
    double median, minimum, maximum;
};

Summary Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// Five accounts, or `count` made-up ones in an order unlike the list's.
std::u16string AccountText(int count) {
    if (count == 5) return u"OValice\0a1\0\0Bob\0b2\0\0carol\0c3\0\0dave\0d4\0\0éclair\0e5\0\0"s;
    std::vector<int> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(20240603));
    std::u16string text = u"OV";
    for (const int n : numbers) {
        const std::string login = (n % 3 == 0 ? "Skype.User." : "skype.user.") + std::to_string(n);
        text += std::u16string(login.begin(), login.end()) + u'\0' + u"password" + u'\0' + u'\0';
    }
    return text;
}

double Median(std::vector<double> values) { return Summarise(std::move(values)).median; }

constexpr int kKinds = 3;
const char* const kKindArguments[kKinds] = {"minimal", "text", "program"};
const char* const kKindNames[kKinds] = {"bare Qt window (own binary)",
                                        "Qt window with a label (own binary)",
                                        "orvane-config main window"};

// Everything measured over one store.
struct StoreRun {
    int count = 0;
    std::filesystem::path folder;
    std::vector<Sample> samples[kKinds];
    int failures = 0;
};

void UseStore(const StoreRun& store) {
    setenv("ORVANE_USER_STORE", (store.folder / "user.sqlite3").c_str(), 1);
    setenv("ORVANE_MACHINE_STORE", (store.folder / "machine.sqlite3").c_str(), 1);
}

void SeedStore(const StoreRun& store) {
    UseStore(store);
    const auto registry = orvane::OpenPlatformRegistry();
    orvane::RegWriteDword(*registry, orvane::kCurrentUser, orvane::kSettingsKey, u"VC", 1);
    const std::u16string accounts = AccountText(store.count);
    orvane::RegWriteBinary(*registry, orvane::kCurrentUser, orvane::kSettingsKey, u"Data",
                           orvane::EncryptText(accounts, orvane::GetPassPhrase()));
}

// The two yardsticks and the program over every store, all taking turns, so that a change in
// the machine's load in the course of the run meets each of them alike.
void MeasureStarts(int runs, std::vector<StoreRun>& stores) {
    for (int run = -2; run < runs; ++run) {  // two rounds to warm the caches, not counted
        for (StoreRun& store : stores) {
            UseStore(store);
            for (int k = 0; k < kKinds; ++k) {
                Sample sample;
                if (!RunProbe(kKindArguments[k], sample)) {
                    ++store.failures;
                    continue;
                }
                if (run >= 0) store.samples[k].push_back(sample);
            }
        }
    }
}

// One table for one store; the median time to the program's window, or 0 when it never showed.
double ReportStarts(const StoreRun& store) {
    if (std::any_of(std::begin(store.samples), std::end(store.samples),
                    [](const auto& kind) { return kind.empty(); })) {
        std::fprintf(stderr, "the probe showed no window (is a display set?)\n");
        return 0;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("Platform: %s; %d accounts; %zu runs of each, taking turns; %d failed\n\n",
                platform != nullptr ? platform : "default", store.count, store.samples[0].size(),
                store.failures);
    std::printf(
        "| Window | to QApplication, median (ms) | to first expose, median (ms) | min | max | "
        "peak RSS, median (MB) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    double shownMedian[kKinds] = {};
    double shownMinimum[kKinds] = {};
    for (int k = 0; k < kKinds; ++k) {
        std::vector<double> app;
        std::vector<double> shown;
        std::vector<double> rss;
        for (const Sample& s : store.samples[k]) {
            app.push_back(s.appMs);
            shown.push_back(s.shownMs);
            rss.push_back(s.rssKb / 1024);
        }
        const Summary a = Summarise(app);
        const Summary s = Summarise(shown);
        shownMedian[k] = s.median;
        shownMinimum[k] = s.minimum;
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f |\n", kKindNames[k], a.median,
                    s.median, s.minimum, s.maximum, Median(rss));
    }
    std::printf(
        "\nMedian difference, program minus bare window: %.1f ms; program minus window "
        "with a label: %.1f ms\n\n",
        shownMedian[2] - shownMedian[0], shownMedian[2] - shownMedian[1]);
    std::printf(
        "Program over the window with a label (yardstick %.1f ms): %.2fx by the medians "
        "(goal at most 1.10x), %.2fx by the minimums\n\n",
        shownMedian[1], shownMedian[2] / shownMedian[1], shownMinimum[2] / shownMinimum[1]);
    return store.failures == 0 ? shownMedian[2] : 0;
}

// Delete, Add and Modify, each of which sorts and shows the list again.
bool MeasureRefills(int runs, int count) {
    std::vector<double> wall[3];
    std::vector<double> cpu[3];
    for (int run = 0; run < runs; ++run) {
        Sample sample;
        if (!RunProbe("refill", sample) || sample.items != count) {
            std::fprintf(stderr, "the refill run did not finish (items %d)\n", sample.items);
            return false;
        }
        const double walls[3] = {sample.deleteMs, sample.addMs, sample.modifyMs};
        const double cpus[3] = {sample.deleteCpuMs, sample.addCpuMs, sample.modifyCpuMs};
        for (int i = 0; i < 3; ++i) {
            wall[i].push_back(walls[i]);
            cpu[i].push_back(cpus[i]);
        }
    }
    std::printf(
        "%d accounts, %d runs, from the click until the list is drawn again "
        "(goal at most 20 ms):\n",
        count, runs);
    const char* const names[3] = {"Delete", "Add (dialog OK)", "Modify (dialog OK)"};
    for (int i = 0; i < 3; ++i) {
        std::printf("  %-19s wall median %.1f ms (min %.1f), %.2fx the goal; CPU median %.1f ms\n",
                    names[i], Median(wall[i]), Summarise(wall[i]).minimum, Median(wall[i]) / 20,
                    Median(cpu[i]));
    }
    std::printf("\n");
    return true;
}

// The program's peak resident memory over each store beside its peak over the first, against
// the first plus three times the size of the account text (UTF-16) the store holds.
void ReportMemory(const std::vector<StoreRun>& stores) {
    const auto peak = [](const StoreRun& store) {
        std::vector<double> rss;
        for (const Sample& s : store.samples[2]) rss.push_back(s.rssKb / 1024);
        return Median(rss);
    };
    const double first = peak(stores.front());
    for (std::size_t i = 1; i < stores.size(); ++i) {
        const double text =
            static_cast<double>(AccountText(stores[i].count).size() * sizeof(char16_t)) / 1048576;
        const double goal = first + 3 * text;
        std::printf(
            "Peak RSS with %d accounts: %.1f MB; goal %.1f MB (%.1f MB with %d, plus 3 x "
            "%.1f MB of account text): %.2fx the goal\n",
            stores[i].count, peak(stores[i]), goal, first, stores.front().count, text,
            peak(stores[i]) / goal);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<StoreRun> stores;
    for (int i = 2; i < argc; ++i) stores.push_back({std::max(1, std::atoi(argv[i])), {}, {}, 0});
    if (stores.empty()) stores.push_back({5, {}, {}, 0});
    for (StoreRun& store : stores) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return 1;
        store.folder = pattern;
        SeedStore(store);
    }

    MeasureStarts(runs, stores);
    bool ok = true;
    std::vector<double> programMedians;
    for (const StoreRun& store : stores) {
        programMedians.push_back(ReportStarts(store));
        ok = programMedians.back() > 0 && ok;
    }
    if (ok && stores.size() > 1) {
        for (std::size_t i = 1; i < stores.size(); ++i) {
            std::printf(
                "Program's window with %d accounts: %.1f ms, %.2f times and %+.1f ms the "
                "time with %d (goal at most +100 ms)\n",
                stores[i].count, programMedians[i], programMedians[i] / programMedians[0],
                programMedians[i] - programMedians[0], stores[0].count);
        }
        std::printf("\n");
        ReportMemory(stores);
    }
    for (const StoreRun& store : stores) {
        UseStore(store);
        if (store.count > 5) ok = MeasureRefills(std::min(runs, 5), store.count) && ok;
        std::filesystem::remove_all(store.folder);
    }
    return ok ? 0 : 2;
}
