// import FILE.csv: every account of a CSV file, all or none, in one save.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/AccountRules.h"
#include "cli/CommandFailure.h"
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/CsvAccounts.h"
#include "platform/ProcessControl.h"
#include "store/AccountTable.h"
#include "store/StoredSettings.h"

namespace orvane {

namespace {

std::u16string LineText(std::size_t line) {
    const std::string number = std::to_string(line);
    return std::u16string(number.begin(), number.end());
}

// At most this many faults are named one a line; a last line counts the others.
constexpr std::size_t kFaultsNamed = 20;

// Every fault of the file, named together once all are found, in the order of their lines.
class FaultList {
  public:
    FaultList(CommandContext& context, std::u16string file)
        : context_(context), file_(std::move(file)) {}

    void Add(std::size_t line, std::u16string text) { faults_.push_back({line, std::move(text)}); }
    bool Any() const { return !faults_.empty(); }

    // Names the faults found so far, then fails.
    int Failed() {
        std::stable_sort(faults_.begin(), faults_.end(),
                         [](const CsvFault& a, const CsvFault& b) { return a.line < b.line; });
        std::u16string text;
        for (std::size_t i = 0; i < faults_.size() && i < kFaultsNamed; ++i) {
            text +=
                file_ + u", line " + LineText(faults_[i].line) + u": " + faults_[i].text + u"\n";
        }
        if (faults_.size() > kFaultsNamed) {
            const std::size_t more = faults_.size() - kFaultsNamed;
            text += u"and " + LineText(more) + (more == 1 ? u" more fault\n" : u" more faults\n");
        }
        if (!text.empty()) {
            text.pop_back();
            context_.messages.ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok,
                                          kApplicationTitle);
        }
        return Fail(context_, u"Nothing was imported.");
    }

  private:
    CommandContext& context_;
    std::u16string file_;
    std::vector<CsvFault> faults_;
};

int RunImport(CommandContext& context) {
    const std::u16string& file = context.operands[0];
    const std::optional<std::string> bytes = context.services.console.ReadWholeFile(file);
    if (!bytes) return Fail(context, file + u" could not be read. Nothing was imported.");
    FaultList faults(context, file);
    CsvRead read = ReadCsvAccounts(*bytes);
    for (CsvFault& fault : read.faults) faults.Add(fault.line, std::move(fault.text));
    std::vector<CsvAccount>& rows = read.accounts;

    // Every row is checked, against the file and then against the store, and every fault is
    // named at once: mending one never brings another to light.
    std::unordered_map<std::u16string, std::size_t> firstLine;
    firstLine.reserve(rows.size());
    std::vector<bool> checked(rows.size(), true);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        CsvAccount& row = rows[r];
        row.login = TrimSpaces(row.login);
        if (const std::u16string fault = NewAccountFault(row.login, row.password, row.password);
            !fault.empty()) {
            faults.Add(row.line, fault);
            checked[r] = false;
            continue;
        }
        const auto [first, added] = firstLine.emplace(LowerCaseLogin(row.login), row.line);
        if (!added) {
            faults.Add(row.line, u"Account " + row.login + u" is in the file already, on line " +
                                     LineText(first->second) + u".");
        }
    }

    // The reminder about Skype's own sign-in is for an import that goes ahead.
    if (faults.Any()) context.messages.PassOver(kFirstRunNotice);
    const std::unique_ptr<RegistryApi> store = context.services.openStore();
    CommandSession session(*store, context.messages);
    if (!session.Load()) return faults.Failed();
    // The dialog's rule, with one look per row however many accounts are stored.
    std::unordered_set<std::u16string> stored;
    stored.reserve(static_cast<std::size_t>(AccountCount + 1));
    ForEachLiveAccount(
        [&stored](const AccountRecord& entry) { stored.insert(LowerCaseLogin(entry.Login)); });
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (checked[r] && stored.contains(LowerCaseLogin(rows[r].login))) {
            faults.Add(rows[r].line, AlreadySavedText(rows[r].login));
        }
    }
    if (faults.Any()) return faults.Failed();

    for (CsvAccount& row : rows) AppendAccount(std::move(row.login), std::move(row.password));
    if (!session.Save()) return faults.Failed();
    context.services.console.WriteOut(LineText(rows.size()) + (rows.size() == 1
                                                                   ? u" account imported.\n"
                                                                   : u" accounts imported.\n"));
    return kExitDone;
}

}  // namespace

const CommandSpec kImportCommand{
    u"import",
    u"FILE.csv",
    u"Saves every account of a CSV file, or none.",
    u"Saves the accounts of a CSV file (RFC 4180, UTF-8): a header line login,password, then "
    u"one account a line; a field holding a comma, a quote or a line break is quoted, a quote "
    u"in it doubled. Every row is checked first, with the account dialog's rules; a row whose "
    u"login is in the file twice or saved already is a fault. Every fault is named with its line "
    u"(the first 20, then how many more) and nothing is saved.\n",
    1,
    false,
    &RunImport,
    true};

}  // namespace orvane
