// Speed of text protection, and of the cipher beside libmcrypt's rijndael-256 on the same bytes.
#include <benchmark/benchmark.h>
#include <mcrypt.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto/CRijndael.h"
#include "crypto/mdlAES.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"

namespace {

using orvane::ByteArray;
using orvane::Bytes;

// One MiB (1 << 20 = 1,048,576 bytes). Both ciphers work on a message of this size, and every byte
// rate for them below is counted against it.
constexpr std::size_t kMessageBytes = 1 << 20;

// Fills the account table with `accounts` numbered rows and turns them into text. For 2 the logins
// are skype.user.0 and skype.user.1. The table is reset before the rows go in and again after, so
// no earlier or later benchmark meets these rows.
std::u16string AccountTextOf(std::int64_t accounts) {
    orvane::ResetAccountTable();
    for (std::int64_t i = 0; i < accounts; ++i) {
        const std::string n = std::to_string(i);
        // The decimal digits of a non-negative i are ASCII, so widening them one char at a time
        // into char16_t gives the same digits.
        orvane::AppendAccount(u"skype.user." + std::u16string(n.begin(), n.end()),
                              u"Pa55w\u00F6rd-" + std::u16string(n.begin(), n.end()));
    }
    std::u16string text = orvane::BuildAccountText();
    orvane::ResetAccountTable();
    return text;
}

void EncryptTextOfAccounts(benchmark::State& state) {
    const std::u16string text = AccountTextOf(state.range(0));
    const std::u16string phrase = orvane::GetPassPhrase();
    // Encrypted once outside the timed loop, only to learn how many bytes the output has.
    const std::size_t stored = orvane::EncryptText(text, phrase)->size();
    for (auto _ : state) benchmark::DoNotOptimize(orvane::EncryptText(text, phrase));
    // Counted in bytes of ProtectedData, as for decryption.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stored));
    state.counters["stored_bytes"] = static_cast<double>(stored);
}

void DecryptTextOfAccounts(benchmark::State& state) {
    const std::u16string phrase = orvane::GetPassPhrase();
    // The container is made once. Each timed round decrypts the same bytes, so only DecryptText is
    // measured.
    const ByteArray data = orvane::EncryptText(AccountTextOf(state.range(0)), phrase);
    for (auto _ : state) benchmark::DoNotOptimize(orvane::DecryptText(data, phrase));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data->size()));
    state.counters["stored_bytes"] = static_cast<double>(data->size());
}

BENCHMARK(EncryptTextOfAccounts)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(DecryptTextOfAccounts)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// Made on the first call from a Mersenne Twister seeded with 1, so every run and both ciphers see
// the same megabyte. Each draw keeps only its low byte.
const Bytes& Message() {
    static const Bytes message = [] {
        std::mt19937 random(1);
        Bytes bytes(kMessageBytes);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        return bytes;
    }();
    return message;
}

// A fixed 32-byte key whose byte i is i * 7 + 1. The largest, at i = 31, is 218, so no byte wraps.
Bytes Key() {
    Bytes key(32);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return key;
}

// Each call builds its tables and key schedule afresh, as every call in the program does.
void CRijndaelEncryptData1MiB(benchmark::State& state) {
    const ByteArray message = Message();
    const ByteArray key = Key();
    for (auto _ : state) {
        // The object is made inside the loop, so its construction falls within the timed part.
        orvane::CRijndael cipher;
        benchmark::DoNotOptimize(cipher.EncryptData(message, key));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageBytes));
}

// A one-byte message: what every call pays for rebuilding the tables and both key schedules.
void CRijndaelEncryptData1Byte(benchmark::State& state) {
    const ByteArray message = Bytes{0x61};
    const ByteArray key = Key();
    for (auto _ : state) {
        orvane::CRijndael cipher;
        benchmark::DoNotOptimize(cipher.EncryptData(message, key));
    }
}

void CRijndaelDecryptData1MiB(benchmark::State& state) {
    const ByteArray key = Key();
    // Only decryption is timed. Bytes are counted by plaintext size, not container size, so the
    // rate compares directly with libmcrypt's decryption.
    const ByteArray container = orvane::CRijndael().EncryptData(Message(), key);
    for (auto _ : state) {
        orvane::CRijndael cipher;
        benchmark::DoNotOptimize(cipher.DecryptData(container, key));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageBytes));
}

// libmcrypt on the same bytes, also opening and keying its module at each call and working on
// a fresh buffer, so that both sides pay for the same things.
void McryptRun(benchmark::State& state, bool decrypt) {
    Bytes key = Key();
    Bytes buffer(kMessageBytes);
    for (auto _ : state) {
        // libmcrypt works in place. Without this copy, each round after the first would encrypt
        // the last round's ciphertext, or decrypt the last round's output.
        std::memcpy(buffer.data(), Message().data(), kMessageBytes);
        // Kept as writable arrays because mcrypt_module_open takes non-const char pointers.
        char algorithm[] = "rijndael-256";
        char mode[] = "ecb";
        MCRYPT module = mcrypt_module_open(algorithm, nullptr, mode, nullptr);
        // On failure the run is marked as an error and the loop is left. The reporter then drops
        // it, so no ratio is printed for it.
        if (module == MCRYPT_FAILED ||
            mcrypt_generic_init(module, key.data(), static_cast<int>(key.size()), nullptr) < 0) {
            state.SkipWithError("libmcrypt has no rijndael-256 in ECB mode");
            break;
        }
        const int result =
            decrypt ? mdecrypt_generic(module, buffer.data(), static_cast<int>(kMessageBytes))
                    : mcrypt_generic(module, buffer.data(), static_cast<int>(kMessageBytes));
        // Both the return value and the buffer are marked as used, so the in-place work cannot be
        // optimised away.
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(buffer.data());
        mcrypt_generic_deinit(module);
        mcrypt_module_close(module);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageBytes));
}

void McryptEncrypt1MiB(benchmark::State& state) { McryptRun(state, false); }
void McryptDecrypt1MiB(benchmark::State& state) { McryptRun(state, true); }

BENCHMARK(CRijndaelEncryptData1Byte);
BENCHMARK(CRijndaelEncryptData1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(McryptEncrypt1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(CRijndaelDecryptData1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(McryptDecrypt1MiB)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's CPU times, so that the ratios can follow the table.
// CPU time, not wall time: on a shared machine the wall clock also counts waiting for a core.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that scripts can read the lines.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_Defaults : OO_Tabular) {}

    // The console prints first. Then, for each run without an error, its adjusted CPU time is
    // filed under its function name: an iteration run adds to runs, and a "median" aggregate
    // (present only with repetitions) sets median. An errored run creates no entry at all.
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            Times& times = times_[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration) {
                times.runs.push_back(run.GetAdjustedCPUTime());
            } else if (run.aggregate_name == "median") {
                times.median = run.GetAdjustedCPUTime();
            }
        }
    }

    // Above 1.0 means CRijndael is faster.
    void PrintRatio(const char* what, const std::string& ours, const std::string& theirs) {
        auto mine = times_.find(ours);
        auto other = times_.find(theirs);
        // A benchmark that was filtered out or failed has no entry, and then no line is printed
        // for the pair.
        if (mine == times_.end() || other == times_.end()) return;
        std::printf("ratio %s (libmcrypt time / CRijndael time, CPU): median %.3f", what,
                    other->second.Median() / mine->second.Median());
        // Best dereferences min_element, so it needs at least one iteration run on each side. When
        // only aggregates were kept, just the median is printed.
        if (!mine->second.runs.empty() && !other->second.runs.empty()) {
            std::printf(", best %.3f", other->second.Best() / mine->second.Best());
        }
        std::printf("\n");
    }

  private:
    struct Times {
        std::vector<double> runs;
        double median = 0;
        double Best() const { return *std::min_element(runs.begin(), runs.end()); }
        double Median() const {
            // A median reported by the library wins. Otherwise it is taken from the runs: {3,1,2}
            // gives 2, and {4,1,3,2} gives (2+3)/2 = 2.5. With neither, the result is 0.
            if (median > 0 || runs.empty()) return median;
            std::vector<double> v = runs;
            std::sort(v.begin(), v.end());
            return v.size() % 2 == 1 ? v[v.size() / 2]
                                     : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        }
    };
    // Keyed by bare function name, which is the form main passes to PrintRatio.
    std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An unknown flag ends the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios are printed only after every benchmark has run, below the whole table.
    reporter.PrintRatio("EncryptData 1 MiB", "CRijndaelEncryptData1MiB", "McryptEncrypt1MiB");
    reporter.PrintRatio("DecryptData 1 MiB", "CRijndaelDecryptData1MiB", "McryptDecrypt1MiB");
    benchmark::Shutdown();
    return 0;
}
