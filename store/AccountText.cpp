// Building and parsing the account text.
#include "store/AccountText.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "store/AccountTable.h"

namespace orvane {

namespace {

constexpr std::u16string_view kMagic = u"OV";
constexpr char16_t kNul = u'\0';

// Calls `piece` with every piece of `text` cut at each occurrence of `separator`, left to right
// without overlaps; what follows the last separator is the last piece. An empty text has none.
template <typename PieceHandler>
void ForEachPiece(std::u16string_view text, std::u16string_view separator, PieceHandler piece) {
    if (text.empty()) return;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(separator, start)) != std::u16string_view::npos;
         start = found + separator.size()) {
        piece(text.substr(start, found - start));
    }
    piece(text.substr(start));
}

// Calls `record` with the login and password of every record a load takes from `text`, in order;
// false when `text` is no account text at all.
template <typename RecordHandler>
bool ForEachRecord(std::u16string_view text, RecordHandler record) {
    if (!IsAccountText(text)) return false;
    constexpr char16_t kRecordEnd[] = {kNul, kNul};
    ForEachPiece(text.substr(kMagic.size()), {kRecordEnd, 2}, [&record](std::u16string_view piece) {
        // Fields are separated by single NULs; the first is the login, the second the password.
        const std::size_t loginEnd = piece.find(kNul);
        if (loginEnd == 0) return;
        // A login without a password field cannot come from this program, and is skipped. One
        // with an empty password field is taken as it is: a save refuses to write it back.
        if (loginEnd == std::u16string_view::npos) return;
        const std::u16string_view rest = piece.substr(loginEnd + 1);
        record(piece.substr(0, loginEnd), rest.substr(0, rest.find(kNul)));
    });
    return true;
}

RecordFault FaultOf(const AccountRecord& entry) {
    if (entry.Login.find(kNul) != std::u16string::npos ||
        entry.Password.find(kNul) != std::u16string::npos) {
        return RecordFault::ZeroCharacter;
    }
    return entry.Password.empty() ? RecordFault::EmptyPassword : RecordFault::Other;
}

void AppendRecord(std::u16string& text, const AccountRecord& entry) {
    text += entry.Login;
    text += kNul;
    text += entry.Password;
    text += kNul;
    text += kNul;
}

}  // namespace

bool IsAccountText(std::u16string_view text) { return text.starts_with(kMagic); }

std::u16string BuildAccountText() {
    std::u16string text(kMagic);
    ForEachLiveAccount([&text](const AccountRecord& entry) { AppendRecord(text, entry); });
    return text;
}

bool ParseAccountText(const std::u16string& text) {
    return ForEachRecord(text, [](std::u16string_view login, std::u16string_view password) {
        AppendAccount(login, password);
    });
}

bool ParseAccountText(const std::shared_ptr<const TextBlock>& text) {
    const std::u16string_view whole = text->View();
    return ForEachRecord(whole, [&](std::u16string_view login, std::u16string_view password) {
        ++AccountCount;
        Accounts.Resize(static_cast<std::size_t>(AccountCount));
        if (!Accounts.AppendLoaded(text, static_cast<std::size_t>(login.data() - whole.data()),
                                   login.size(), password.size())) {
            Accounts.Append(login, password);
        }
    });
}

std::optional<UnreadableRecord> FirstRecordNotReadBack(const std::u16string& text) {
    std::vector<AccountRecord> live;
    live.reserve(static_cast<std::size_t>(AccountCount + 1));
    ForEachLiveAccount([&live](const AccountRecord& entry) { live.push_back(entry); });
    return FirstRecordNotReadBack(text, live);
}

std::optional<UnreadableRecord> FirstRecordNotReadBack(std::u16string_view text,
                                                       const std::vector<AccountRecord>& accounts) {
    std::vector<AccountRecord> written;
    for (const AccountRecord& record : accounts) {
        if (!record.Login.empty()) written.push_back(record);
    }
    std::vector<AccountRecord> readBack;
    ForEachRecord(text, [&readBack](std::u16string_view login, std::u16string_view password) {
        readBack.push_back({login, password});
    });
    const auto same = [](const AccountRecord& a, const AccountRecord& b) {
        return a.Login == b.Login && a.Password == b.Password;
    };
    if (std::equal(readBack.begin(), readBack.end(), written.begin(), written.end(), same)) {
        return std::nullopt;
    }
    // The account to name is the one the format cannot carry, which may lie before the first
    // difference: an empty password loses its own record and hides the one after it.
    for (const AccountRecord& record : written) {
        if (const RecordFault fault = FaultOf(record); fault != RecordFault::Other) {
            return UnreadableRecord{std::u16string(record.Login), fault};
        }
    }
    const auto differs =
        std::mismatch(written.begin(), written.end(), readBack.begin(), readBack.end(), same);
    return UnreadableRecord{
        differs.first != written.end() ? std::u16string(differs.first->Login) : std::u16string(),
        RecordFault::Other};
}

std::optional<std::vector<AccountRecord>> AccountsInText(std::u16string_view text) {
    std::vector<AccountRecord> accounts;
    if (!ForEachRecord(text, [&accounts](std::u16string_view login, std::u16string_view password) {
            accounts.push_back({login, password});
        })) {
        return std::nullopt;
    }
    return accounts;
}

std::u16string AccountTextOf(const std::vector<AccountRecord>& accounts) {
    std::size_t length = kMagic.size();
    for (const AccountRecord& record : accounts)
        length += record.Login.size() + record.Password.size() + 3;
    std::u16string text(kMagic);
    text.reserve(length);
    for (const AccountRecord& record : accounts) {
        if (record.Login.empty()) continue;
        text += record.Login;
        text += kNul;
        text += record.Password;
        text += kNul;
        text += kNul;
    }
    return text;
}

}  // namespace orvane
