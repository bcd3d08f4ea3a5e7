// The account dialog's rules for a new account, for the commands that add them.
#pragma once

#include <string>

namespace orvane {

// Only spaces are trimmed, as in the dialog: a tab is part of what was typed.
std::u16string TrimSpaces(const std::u16string& text);

// What the dialog would say about a new account of `login` (already trimmed), in its order and
// words; the empty text when the account may be added. Refuses U+0000 as well, which the stored
// account text cannot hold. Does not look at the stored accounts.
std::u16string NewAccountFault(const std::u16string& login, const std::u16string& password,
                               const std::u16string& retyped);

// The dialog's words for a login that matches a stored one.
std::u16string AlreadySavedText(const std::u16string& login);

}  // namespace orvane
