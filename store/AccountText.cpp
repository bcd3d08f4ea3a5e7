// Building and parsing the account text.
#include "store/AccountText.h"

#include <string_view>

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

// Calls `record` with the login and password of each record of `text`, which begins with "OV".
template <typename RecordHandler>
void ForEachRecord(std::u16string_view text, RecordHandler record) {
    constexpr char16_t kRecordEnd[] = {kNul, kNul};
    ForEachPiece(text.substr(kMagic.size()), {kRecordEnd, 2}, [&record](std::u16string_view piece) {
        // Fields are separated by single NULs; the first is the login, the second the password.
        const std::size_t loginEnd = piece.find(kNul);
        if (loginEnd == 0) return;
        // A login without a password field cannot come from this program. Appending it would
        // write an empty password back, whose record then hides the next one, so skip it.
        if (loginEnd == std::u16string_view::npos) return;
        const std::u16string_view rest = piece.substr(loginEnd + 1);
        record(piece.substr(0, loginEnd), rest.substr(0, rest.find(kNul)));
    });
}

void AppendRecord(std::u16string& text, const AccountEntry& entry) {
    text += entry.Login;
    text += kNul;
    text += entry.Password;
    text += kNul;
    text += kNul;
}

}  // namespace

std::u16string BuildAccountText() {
    std::u16string text(kMagic);
    ForEachLiveAccount([&text](const AccountEntry& entry) { AppendRecord(text, entry); });
    return text;
}

bool ParseAccountText(const std::u16string& text) {
    const std::u16string_view view(text);
    if (!view.starts_with(kMagic)) return false;
    ForEachRecord(view, [](std::u16string_view login, std::u16string_view password) {
        AppendAccount(std::u16string(login), std::u16string(password));
    });
    return true;
}

std::optional<std::vector<AccountRecord>> AccountsInText(std::u16string_view text) {
    if (!text.starts_with(kMagic)) return std::nullopt;
    std::vector<AccountRecord> accounts;
    ForEachRecord(text, [&accounts](std::u16string_view login, std::u16string_view password) {
        accounts.push_back({login, password});
    });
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
