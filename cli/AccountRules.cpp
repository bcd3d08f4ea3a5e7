// The account dialog's checks, kept in its order.
#include "cli/AccountRules.h"

#include "app/frmLogin.h"

namespace orvane {

namespace {

constexpr char16_t kNulRefused[] = u"A login or password cannot hold the character U+0000.";

}  // namespace

std::u16string TrimSpaces(const std::u16string& text) {
    // For "  ab " the first non-space is at 2 and the last at 3, so the substring of length 2 is
    // "ab"; empty text or text of only spaces gives npos here and returns empty.
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

std::u16string NewAccountFault(const std::u16string& login, const std::u16string& password,
                               const std::u16string& retyped) {
    if (login.empty()) return kLoginMissing;
    // Trimming only decides emptiness: the comparison below uses the texts as typed, so "a " and
    // "a" differ.
    if (TrimSpaces(password).empty()) return kPasswordEmpty;
    if (TrimSpaces(retyped).empty()) return kRetypeEmpty;
    if (password != retyped) return kPasswordsDiffer;
    // Checked last, so the dialog's own faults come first in its order.
    if (login.find(u'\0') != std::u16string::npos || password.find(u'\0') != std::u16string::npos) {
        return kNulRefused;
    }
    return {};
}

std::u16string AlreadySavedText(const std::u16string& login) {
    return u"Account " + login + u" already saved for autologin.";
}

}  // namespace orvane
