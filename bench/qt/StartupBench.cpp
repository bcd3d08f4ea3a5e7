// Time from starting a process to its window first being exposed: the Linux program (with a
// store holding five accounts, so no notice comes first) beside a bare Qt window and a Qt window
// with one line of text, taking turns in the same run. Usage: qt_startup_bench [runs per kind,
// default 20]. Runs under whatever display the environment names (QT_QPA_PLATFORM, DISPLAY).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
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
    double appMs = 0;    // process start to QApplication made
    double shownMs = 0;  // process start to the window's first expose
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
    std::string probe = ORVANE_QT_STARTUP_PROBE;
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

void SeedStore(const std::filesystem::path& folder) {
    setenv("ORVANE_USER_STORE", (folder / "user.sqlite3").c_str(), 1);
    setenv("ORVANE_MACHINE_STORE", (folder / "machine.sqlite3").c_str(), 1);
    const auto registry = orvane::OpenPlatformRegistry();
    orvane::RegWriteDword(*registry, orvane::kCurrentUser, orvane::kSettingsKey, u"VC", 1);
    const std::u16string accounts =
        u"OValice\0a1\0\0Bob\0b2\0\0carol\0c3\0\0dave\0d4\0\0éclair\0e5\0\0"s;
    orvane::RegWriteBinary(*registry, orvane::kCurrentUser, orvane::kSettingsKey, u"Data",
                           orvane::EncryptText(accounts, orvane::GetPassPhrase()));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const std::filesystem::path folder = pattern;
    SeedStore(folder);

    constexpr int kKinds = 3;
    const char* kinds[kKinds] = {"minimal", "text", "program"};
    const char* names[kKinds] = {"bare Qt window", "Qt window with a label",
                                 "orvane-config main window"};
    std::vector<Sample> samples[kKinds];
    int failures = 0;
    for (int run = -2; run < runs; ++run) {  // two rounds to warm the caches, not counted
        for (int k = 0; k < kKinds; ++k) {
            Sample sample;
            if (!RunProbe(kinds[k], sample)) {
                ++failures;
                continue;
            }
            if (run >= 0) samples[k].push_back(sample);
        }
    }
    std::filesystem::remove_all(folder);
    if (std::any_of(std::begin(samples), std::end(samples),
                    [](const auto& kind) { return kind.empty(); })) {
        std::fprintf(stderr, "the probe showed no window (is a display set?)\n");
        return 1;
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("Platform: %s; %zu runs of each, taking turns; %d failed\n\n",
                platform != nullptr ? platform : "default", samples[0].size(), failures);
    std::printf(
        "| Window | to QApplication, median (ms) | to first expose, median (ms) | min | max |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    double shownMedian[kKinds] = {};
    for (int k = 0; k < kKinds; ++k) {
        std::vector<double> app;
        std::vector<double> shown;
        for (const Sample& s : samples[k]) {
            app.push_back(s.appMs);
            shown.push_back(s.shownMs);
        }
        const Summary a = Summarise(app);
        const Summary s = Summarise(shown);
        shownMedian[k] = s.median;
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f |\n", names[k], a.median, s.median, s.minimum,
                    s.maximum);
    }
    std::printf(
        "\nMedian difference, program minus bare window: %.1f ms; program minus window "
        "with a label: %.1f ms\n",
        shownMedian[2] - shownMedian[0], shownMedian[2] - shownMedian[1]);
    return failures == 0 ? 0 : 2;
}
