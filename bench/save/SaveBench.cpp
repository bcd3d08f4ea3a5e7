// The save of 100,000 accounts, plain and merging 1,000 changes of another program with 1,000 of
// the window's, side by side in one run against the real SQLite store; and the merge alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crypto/mdlAES.h"
#include "platform/PlatformRegistry.h"
#include "store/AccountMerge.h"
#include "store/AccountTable.h"
#include "store/AccountText.h"
#include "store/StoredSettings.h"

namespace orvane {
namespace {

constexpr int kAccounts = 100000;
constexpr int kChanges = 1000;  // on each side

using Entries = std::vector<AccountEntry>;

AccountList Records(const Entries& entries) {
    AccountList records;
    for (const AccountEntry& entry : entries) records.push_back({entry.Login, entry.Password});
    return records;
}

std::u16string Text(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Logins and passwords as long as real ones, every tenth login with characters beyond ASCII.
Entries BaseList() {
    Entries list;
    for (int i = 0; i < kAccounts; ++i) {
        list.push_back({Text("user." + std::to_string(i)) + (i % 10 == 0 ? u"\u00E9t\u00E9" : u"") +
                            u"@example.org",
                        Text("pass-" + std::to_string(i * 7919) + "-word")});
    }
    return list;
}

// A side's 1,000 changes, a third each new passwords, removals and additions, spread over the
// list; `side` keeps the two sides' changes on different accounts.
Entries Changed(Entries list, int side) {
    const int step = kAccounts / kChanges;
    for (int n = kChanges - 1; n >= 0; --n) {
        const std::size_t at = static_cast<std::size_t>(n * step + side);
        switch (n % 3) {
            case 0:
                list[at].Password += Text("-" + std::to_string(side));
                break;
            case 1:
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default:
                list.push_back({Text("new." + std::to_string(side) + "." + std::to_string(n)),
                                u"fresh-password"});
                break;
        }
    }
    return list;
}

// Messages are none: neither save asks.
class NoMessages final : public MessageBoxApi {
  public:
    MessageAnswer ShowMessage(const std::u16string&, MessageIcon, MessageButtons,
                              const std::u16string&) override {
        return MessageAnswer::Cancel;
    }
};

struct Fixture {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvane-save-bench";
    Entries base = BaseList(), theirs = Changed(base, 1), mine = Changed(base, 2);
    ByteArray baseData, theirsData;

    Fixture() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ::setenv("ORVANE_USER_STORE", (folder / "user.db").c_str(), 1);
        ::setenv("ORVANE_MACHINE_STORE", (folder / "machine.db").c_str(), 1);
        baseData = EncryptText(AccountsText(base), GetPassPhrase());
        theirsData = EncryptText(AccountsText(theirs), GetPassPhrase());
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    static std::u16string AccountsText(const Entries& list) {
        ResetAccountTable();
        for (const AccountEntry& entry : list) AppendAccount(entry.Login, entry.Password);
        std::u16string text = BuildAccountText();
        ResetAccountTable();
        return text;
    }

    // The store as the window found it, loaded, and the window's changes made: ready to save.
    void WindowReady(RegistryApi& registry, StoredValues& loaded) const {
        RegWriteDword(registry, kCurrentUser, kSettingsKey, u"VC", 1);
        RegWriteBinary(registry, kCurrentUser, kSettingsKey, u"Data", baseData);
        NoMessages messages;
        if (LoadStoredAccounts(registry, messages, loaded) != LoadOutcome::Loaded) std::abort();
        ResetAccountTable();
        for (const AccountEntry& entry : mine) AppendAccount(entry.Login, entry.Password);
    }
};

const Fixture& TheFixture() {
    static const Fixture fixture;
    return fixture;
}

// The window's save when nothing else changed the store: compare, encrypt, write, read back.
void BM_PlainSave(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    const auto registry = OpenPlatformRegistry();
    NoMessages messages;
    for (auto _ : state) {
        state.PauseTiming();
        StoredValues loaded;
        fixture.WindowReady(*registry, loaded);
        state.ResumeTiming();
        if (SaveStoredAccounts(*registry, messages, loaded) != SaveOutcome::Saved) std::abort();
    }
}

// The same save after another program saved its 1,000 changes: the store's list and the loaded
// one decrypted, the three merged, the merge encrypted and written in the same transaction.
void BM_MergingSave(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    const auto registry = OpenPlatformRegistry();
    const auto other = OpenPlatformRegistry();
    NoMessages messages;
    for (auto _ : state) {
        state.PauseTiming();
        StoredValues loaded;
        fixture.WindowReady(*registry, loaded);
        RegWriteBinary(*other, kCurrentUser, kSettingsKey, u"Data", fixture.theirsData);
        state.ResumeTiming();
        if (SaveStoredAccounts(*registry, messages, loaded) != SaveOutcome::Saved) std::abort();
    }
}

// The merge of the three lists alone.
void BM_MergeAlone(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    const AccountList theirs = Records(fixture.theirs), base = Records(fixture.base),
                      mine = Records(fixture.mine);
    for (auto _ : state) {
        const std::optional<MergedAccounts> merged = MergeAccounts(theirs, base, mine, {});
        if (!merged || !merged->unanswered.empty()) std::abort();
        benchmark::DoNotOptimize(merged->accounts.data());
    }
}

BENCHMARK(BM_PlainSave)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MergingSave)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MergeAlone)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
