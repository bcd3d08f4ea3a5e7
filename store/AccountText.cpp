// Building and parsing the account text.
#include "store/AccountText.h"

#include <string_view>
#include <vector>

#include "store/AccountTable.h"

namespace orvane {

namespace {

constexpr std::u16string_view kMagic = u"OV";
constexpr char16_t kNul = u'\0';

// Splits at every occurrence of `separator`, left to right without overlaps; what follows the
// last separator is the last piece. An empty text gives no pieces.
std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string_view> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(separator, start)) != std::u16string_view::npos;
         start = found + separator.size()) {
        pieces.push_back(text.substr(start, found - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

std::u16string BuildAccountText() {
    std::u16string text(kMagic);
    for (std::int32_t i = 0; i <= AccountCount; ++i) {
        const AccountEntry& entry = Accounts[static_cast<std::size_t>(i)];
        if (entry.Login.empty()) continue;
        text += entry.Login;
        text += kNul;
        text += entry.Password;
        text += kNul;
        text += kNul;
    }
    return text;
}

bool ParseAccountText(const std::u16string& text) {
    const std::u16string_view view(text);
    if (!view.starts_with(kMagic)) return false;
    constexpr char16_t kRecordEnd[] = {kNul, kNul};
    for (std::u16string_view piece : Split(view.substr(kMagic.size()), {kRecordEnd, 2})) {
        if (piece.empty()) continue;
        const std::vector<std::u16string_view> fields = Split(piece, {&kNul, 1});
        if (fields[0].empty()) continue;
        // A login without a password field cannot come from this program. Appending it would
        // write an empty password back, whose record then hides the next one, so skip it.
        if (fields.size() < 2) continue;
        AppendAccount(std::u16string(fields[0]), std::u16string(fields[1]));
    }
    return true;
}

}  // namespace orvane
