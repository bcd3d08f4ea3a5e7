// The rules an account must keep to be saved, shared by the account dialog and the commands.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr char16_t kLoginMissing[] = u"Login missing. Without loginname, no auto-login.....";
inline constexpr char16_t kPasswordEmpty[] = u"Password field is empty...";
inline constexpr char16_t kRetypeEmpty[] = u"'Retype Password' field is empty...";
inline constexpr char16_t kPasswordsDiffer[] = u"The passwords did not match.";

// Only spaces are trimmed: a tab is part of what the user typed.
std::u16string TrimSpaces(const std::u16string& text);

// The dialog's four checks, in its order: the first one's warning, or the empty text when the
// account may be saved. `login` is already trimmed. Does not look at the stored accounts.
std::u16string AccountFault(const std::u16string& login, const std::u16string& password,
                            const std::u16string& retyped);

// AccountFault, then U+0000 refused, which the stored account text cannot hold: for an account
// read from a console or a file, which, unlike the dialog's boxes, can carry one.
std::u16string StorableAccountFault(const std::u16string& login, const std::u16string& password,
                                    const std::u16string& retyped);

// The words for a new account whose login matches a saved one.
std::u16string AlreadySavedText(const std::u16string& login);

// For each of `logins` (trimmed), AlreadySavedText when a saved account's login matches it
// (FindAccount's rule: letter case ignored, deleted entries never), else the empty text. One
// walk of the table, however many logins are asked about.
std::vector<std::u16string> SavedLoginFaults(std::span<const std::u16string_view> logins);

// SavedLoginFaults for one login.
std::u16string SavedLoginFault(std::u16string_view login);

}  // namespace orvane
