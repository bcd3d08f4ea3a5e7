// import FILE.csv: every account of a CSV file, all or none, in one save.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "cli/AccountRules.h"
#include "cli/CommandFailure.h"
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/CsvAccounts.h"
#include "platform/ProcessControl.h"
#include "store/AccountTable.h"

namespace orvane {

namespace {

std::u16string LineText(std::size_t line) {
    const std::string number = std::to_string(line);
    return std::u16string(number.begin(), number.end());
}

class FaultList {
  public:
    FaultList(CommandContext& context, std::u16string file)
        : context_(context), file_(std::move(file)) {}

    void Add(std::size_t line, const std::u16string& text) {
        context_.messages.ShowMessage(file_ + u", line " + LineText(line) + u": " + text,
                                      MessageIcon::Warning, MessageButtons::Ok, kApplicationTitle);
        any_ = true;
    }
    bool Any() const { return any_; }

    int Failed() { return Fail(context_, u"Nothing was imported."); }

  private:
    CommandContext& context_;
    std::u16string file_;
    bool any_ = false;
};

int RunImport(CommandContext& context) {
    const std::u16string& file = context.operands[0];
    const std::optional<std::string> bytes = context.services.console.ReadWholeFile(file);
    if (!bytes) return Fail(context, file + u" could not be read. Nothing was imported.");
    FaultList faults(context, file);
    auto read = ReadCsvAccounts(*bytes);
    if (const auto* fault = std::get_if<CsvFault>(&read)) {
        faults.Add(fault->line, fault->text);
        return faults.Failed();
    }
    std::vector<CsvAccount>& rows = std::get<std::vector<CsvAccount>>(read);

    // Every row is checked before the store is opened; each fault is named.
    std::unordered_map<std::u16string, std::size_t> firstLine;
    firstLine.reserve(rows.size());
    for (CsvAccount& row : rows) {
        row.login = TrimSpaces(row.login);
        if (const std::u16string fault = NewAccountFault(row.login, row.password, row.password);
            !fault.empty()) {
            faults.Add(row.line, fault);
            continue;
        }
        const auto [first, added] = firstLine.emplace(LowerCaseLogin(row.login), row.line);
        if (!added) {
            faults.Add(row.line, u"Account " + row.login + u" is in the file already, on line " +
                                     LineText(first->second) + u".");
        }
    }
    if (faults.Any()) return faults.Failed();

    const std::unique_ptr<RegistryApi> store = context.services.openStore();
    CommandSession session(*store, context.messages);
    if (!session.Load()) return faults.Failed();
    // The dialog's rule, with one look per row however many accounts are stored.
    std::unordered_set<std::u16string> stored;
    stored.reserve(static_cast<std::size_t>(AccountCount + 1));
    ForEachLiveAccount(
        [&stored](const AccountEntry& entry) { stored.insert(LowerCaseLogin(entry.Login)); });
    for (const CsvAccount& row : rows) {
        if (stored.contains(LowerCaseLogin(row.login))) {
            faults.Add(row.line, AlreadySavedText(row.login));
        }
    }
    if (faults.Any()) return faults.Failed();

    for (CsvAccount& row : rows) AppendAccount(std::move(row.login), std::move(row.password));
    if (!session.Save()) return faults.Failed();
    context.services.console.WriteOut(LineText(rows.size()) + u" accounts imported.\n");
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
    u"login is in the file twice or saved already is a fault. Any fault is named with its line "
    u"and nothing is saved.\n",
    1,
    false,
    &RunImport};

}  // namespace orvane
