// The account rules: trimming, the dialog's checks and the saved-login check.
#include "store/AccountRules.h"

#include <algorithm>
#include <unordered_map>

#include "store/AccountTable.h"

namespace orvane {

namespace {

// Stored writes each account as its login, one U+0000, then its password, so a U+0000 inside
// either text would move where the password seems to begin.
constexpr char16_t kNulRefused[] = u"A login or password cannot hold the character U+0000.";

}  // namespace

std::u16string TrimSpaces(const std::u16string& text) {
    const std::size_t first = text.find_first_not_of(u' ');
    // An empty text, or one of only spaces, has no first non-space: the empty text is returned.
    // For "  ab c ", first is 2 and the last non-space is 5, giving substr(2, 4), which is "ab c".
    if (first == std::u16string::npos) return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

std::u16string AccountFault(const std::u16string& login, const std::u16string& password,
                            const std::u16string& retyped) {
    if (login.empty()) return kLoginMissing;
    // The password is only tested for being all spaces; the untrimmed texts are compared below, so
    // " a" and "a" differ.
    if (TrimSpaces(password).empty()) return kPasswordEmpty;
    if (TrimSpaces(retyped).empty()) return kRetypeEmpty;
    if (password != retyped) return kPasswordsDiffer;
    return {};
}

std::u16string StorableAccountFault(const std::u16string& login, const std::u16string& password,
                                    const std::u16string& retyped) {
    // The dialog's warnings come first, so a console or file account gets the same words the
    // dialog would show.
    if (std::u16string fault = AccountFault(login, password, retyped); !fault.empty()) {
        return fault;
    }
    if (login.find(u'\0') != std::u16string::npos || password.find(u'\0') != std::u16string::npos) {
        return kNulRefused;
    }
    return {};
}

std::u16string AlreadySavedText(const std::u16string& login) {
    return u"Account " + login + u" already saved for autologin.";
}

std::vector<std::u16string> SavedLoginFaults(std::span<const std::u16string_view> logins) {
    // The asked logins by their lower-case key.
    std::unordered_map<std::u16string, std::vector<std::size_t>> asked;
    // Lengths sorted, so a table entry whose length no asked login has is skipped by a binary
    // search before any unit is compared or folded.
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        std::u16string key(logins[i]);
        std::transform(key.begin(), key.end(), key.begin(), LowerCaseLoginUnit);
        // Asked logins that differ only in case share one key, so one saved match marks all their
        // indices.
        asked[std::move(key)].push_back(i);
        lengths.push_back(logins[i].size());
    }
    std::sort(lengths.begin(), lengths.end());
    std::vector<bool> saved(logins.size(), false);
    const auto mark = [&saved](const std::vector<std::size_t>& indices) {
        for (const std::size_t i : indices) saved[i] = true;
    };
    // A few logins (the dialog's, add's) are compared unit by unit, as FindAccount does, which
    // leaves most entries at their first units; many (an import's) are looked up by their key,
    // the table's logins folded into one buffer as the walk goes.
    constexpr std::size_t kComparedOneByOne = 4;
    std::u16string folded;
    ForEachLiveAccount([&](const AccountRecord& entry) {
        const std::u16string_view login = entry.Login;
        if (!std::binary_search(lengths.begin(), lengths.end(), login.size())) return;
        if (asked.size() <= kComparedOneByOne) {
            for (const auto& [key, indices] : asked) {
                if (key.size() == login.size() &&
                    std::equal(login.begin(), login.end(), key.begin(),
                               [](char16_t unit, char16_t lower) {
                                   return LowerCaseLoginUnit(unit) == lower;
                               })) {
                    mark(indices);
                }
            }
            return;
        }
        // The buffer is resized, never rebuilt, so folding each entry reuses its storage.
        folded.resize(login.size());
        std::transform(login.begin(), login.end(), folded.begin(), LowerCaseLoginUnit);
        if (const auto found = asked.find(folded); found != asked.end()) mark(found->second);
    });
    std::vector<std::u16string> faults(logins.size());
    for (std::size_t i = 0; i < logins.size(); ++i) {
        // The words name the login as asked, not as the table spells it.
        if (saved[i]) faults[i] = AlreadySavedText(std::u16string(logins[i]));
    }
    return faults;
}

std::u16string SavedLoginFault(std::u16string_view login) {
    // A span of one view over the parameter; the result holds exactly one text.
    return std::move(SavedLoginFaults({&login, 1})[0]);
}

}  // namespace orvane
