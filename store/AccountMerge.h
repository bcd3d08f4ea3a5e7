// Three lists of accounts made one: what the store holds now, what a window loaded, and the
// window's own list, so that a save keeps the changes another program made meanwhile.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/AccountTable.h"
#include "store/AccountText.h"

namespace orvane {

// Live accounts in stored order. Mergeable only when no two share a login under the matching
// rule (LowerCaseLogin): the merge finds an account by that key on each side.
using AccountList = std::vector<AccountRecord>;

// False when two accounts of `list` share a login under the matching rule.
bool HasOneAccountPerLogin(const AccountList& list);

// Whose version a conflicting account takes, as the user answered.
enum class ConflictChoice { Mine, Theirs };

// Answers given so far, by LowerCaseLogin key. A later merge against a newer store applies them
// again, so that a conflict is asked about once.
using ConflictAnswers = std::unordered_map<std::u16string, ConflictChoice>;

struct MergedAccounts {
    // The merged list: the store's order for the accounts it holds, then the window's new ones
    // in the window's order, each viewing the list it came from. A conflict not yet answered
    // takes the store's version here.
    AccountList accounts;
    // The conflicts that `answers` did not cover, each as the store names it (as the window
    // does when the store removed it), in the order they appear in `accounts`' making: the
    // store's first, then the window's.
    std::vector<std::u16string> unanswered;
    std::vector<std::u16string> unansweredKeys;  // the same conflicts' LowerCaseLogin keys
};

// Merges account by account, by login key. A side that left an account exactly as `base` had it
// (login letters and password alike) takes the other side's version, removal included; two sides
// with the same version take it; an account changed differently on both sides (two new
// passwords, one side re-casing the login while the other sets a new password, a removal against
// any change) is a conflict, settled by `answers` where they name it. nullopt when a list holds
// two accounts under one login (see HasOneAccountPerLogin): such lists cannot be merged.
std::optional<MergedAccounts> MergeAccounts(const AccountList& theirs, const AccountList& base,
                                            const AccountList& mine,
                                            const ConflictAnswers& answers);

// "These accounts were changed both here and by another program ...": the conflicts named in the
// order given, at most 20, then how many more.
std::u16string ConflictQuestion(const std::vector<std::u16string>& logins);

inline constexpr std::size_t kConflictsNamed = 20;

}  // namespace orvane
