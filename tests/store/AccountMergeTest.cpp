// The three-way merge of account lists: every short history of two writers, and the question.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "store/AccountMerge.h"

namespace orvane {
namespace {

// The world the histories are made of: two logins, one of them also in other letters, and two
// passwords.
const std::u16string kSpellings[][2] = {{u"alice", u"Alice"}, {u"bob", u"bob"}};
const std::u16string kPasswords[] = {u"p1", u"p2"};

// The lists a test holds own their texts; the merge views them.
using Entries = std::vector<AccountEntry>;

Entries EntriesOf(const AccountList& records) {
    Entries entries;
    for (const AccountRecord& record : records) {
        entries.push_back({std::u16string(record.Login), std::u16string(record.Password)});
    }
    return entries;
}

AccountList Records(const Entries& entries) {
    AccountList records;
    for (const AccountEntry& entry : entries) records.push_back({entry.Login, entry.Password});
    return records;
}

// A merge of lists that own their texts, its result owning its own.
struct Merged {
    Entries accounts;
    std::vector<std::u16string> unanswered, unansweredKeys;
};

Merged Merge(const Entries& theirs, const Entries& base, const Entries& mine,
             const ConflictAnswers& answers) {
    const std::optional<MergedAccounts> merged =
        MergeAccounts(Records(theirs), Records(base), Records(mine), answers);
    if (!merged) throw std::logic_error("lists with one account per login refused");
    return {EntriesOf(merged->accounts), merged->unanswered, merged->unansweredKeys};
}

std::u16string Key(const AccountEntry& entry) { return LowerCaseLogin(entry.Login); }

std::optional<AccountEntry> VersionIn(const Entries& list, const std::u16string& key) {
    for (const AccountEntry& entry : list) {
        if (Key(entry) == key) return entry;
    }
    return std::nullopt;
}

bool Same(const std::optional<AccountEntry>& a, const std::optional<AccountEntry>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->Login == b->Login && a->Password == b->Password;
}

// Every list one edit away, as the window's dialog and the command line make them: an add at the
// end, a removal, a new password or a re-cased login in place.
std::vector<Entries> OneEditFrom(const Entries& list) {
    std::vector<Entries> next;
    for (const auto& spellings : kSpellings) {
        if (VersionIn(list, spellings[0])) continue;
        const std::size_t spellingCount = spellings[0] == spellings[1] ? 1 : 2;
        for (std::size_t s = 0; s < spellingCount; ++s) {
            for (const std::u16string& password : kPasswords) {
                next.push_back(list);
                next.back().push_back({spellings[s], password});
            }
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        next.push_back(list);
        next.back().erase(next.back().begin() + static_cast<std::ptrdiff_t>(i));
        next.push_back(list);
        AccountEntry& changed = next.back()[i];
        changed.Password = changed.Password == kPasswords[0] ? kPasswords[1] : kPasswords[0];
        for (const auto& spellings : kSpellings) {
            if (spellings[0] == spellings[1] || Key(list[i]) != spellings[0]) continue;
            next.push_back(list);
            AccountEntry& recased = next.back()[i];
            recased.Login = recased.Login == spellings[0] ? spellings[1] : spellings[0];
        }
    }
    return next;
}

// Every history of up to two edits from `start`: each entry the lists after each edit, the start
// first.
std::vector<std::vector<Entries>> ScriptsFrom(const Entries& start) {
    std::vector<std::vector<Entries>> scripts{{start}};
    for (const Entries& first : OneEditFrom(start)) {
        scripts.push_back({start, first});
        for (const Entries& second : OneEditFrom(first)) scripts.push_back({start, first, second});
    }
    return scripts;
}

// Every list the store may hold: none, one or two accounts, in either order.
std::vector<Entries> StoredLists() {
    std::vector<Entries> lists{{}};
    std::vector<Entries> frontier{{}};
    for (int size = 1; size <= 2; ++size) {
        std::vector<Entries> grown;
        for (const Entries& list : frontier) {
            for (Entries& next : OneEditFrom(list)) {
                if (next.size() == static_cast<std::size_t>(size)) grown.push_back(std::move(next));
            }
        }
        lists.insert(lists.end(), grown.begin(), grown.end());
        frontier = std::move(grown);
    }
    return lists;
}

// What must hold of one merge, whichever way its conflicts were settled (`choice`, or none yet).
void CheckMerge(const Entries& theirs, const Entries& base, const Entries& mine,
                const Merged& merged, std::optional<ConflictChoice> choice,
                const std::vector<std::u16string>& conflictKeys, std::string& failure) {
    std::vector<std::u16string> keys;
    for (const Entries* list : {&theirs, &base, &mine}) {
        for (const AccountEntry& entry : *list) {
            if (std::find(keys.begin(), keys.end(), Key(entry)) == keys.end()) {
                keys.push_back(Key(entry));
            }
        }
    }
    if (!HasOneAccountPerLogin(Records(merged.accounts))) failure = "two accounts under one login";
    for (const std::u16string& key : keys) {
        const auto was = VersionIn(base, key), their = VersionIn(theirs, key),
                   my = VersionIn(mine, key), kept = VersionIn(merged.accounts, key);
        const bool theyChanged = !Same(their, was), iChanged = !Same(my, was);
        const bool conflict = theyChanged && iChanged && !Same(their, my);
        const bool reported =
            std::find(conflictKeys.begin(), conflictKeys.end(), key) != conflictKeys.end();
        if (conflict != reported) {
            failure = conflict ? "a conflict not reported" : "a conflict reported without one";
        } else if (conflict && choice) {
            if (!Same(kept, *choice == ConflictChoice::Mine ? my : their)) {
                failure = "an answer not applied";
            }
        } else if (!conflict && theyChanged && !Same(kept, their)) {
            failure = "the other program's change lost";
        } else if (!conflict && iChanged && !Same(kept, my)) {
            failure = "the window's change lost";
        } else if (!theyChanged && !iChanged && !Same(kept, was)) {
            failure = "an account neither side changed was changed";
        }
        if (!failure.empty()) return;
    }
    // The store's order for what it holds, then the window's new accounts in its order.
    std::vector<std::u16string> expected;
    for (const Entries* list : {&theirs, &mine}) {
        for (const AccountEntry& entry : *list) {
            const std::u16string key = Key(entry);
            if (VersionIn(merged.accounts, key) &&
                std::find(expected.begin(), expected.end(), key) == expected.end()) {
                expected.push_back(key);
            }
        }
    }
    std::vector<std::u16string> order;
    for (const AccountEntry& entry : merged.accounts) order.push_back(Key(entry));
    if (order != expected) failure = "out of order";
}

std::string Describe(const Entries& list) {
    std::string text = "[";
    for (const AccountEntry& entry : list) {
        text += " " + std::string(entry.Login.begin(), entry.Login.end()) + ":" +
                std::string(entry.Password.begin(), entry.Password.end());
    }
    return text + " ]";
}

// The store starts with a list; the other program makes its edits one save at a time, and the
// window loads after any number of them, makes its own edits and saves after the last. Every
// combination is merged with no answers, then with every conflict answered each way.
TEST(AccountMergeTest, EveryShortHistoryOfTwoWritersKeepsEveryChangeOrReportsItsConflict) {
    std::size_t histories = 0, withConflicts = 0;
    for (const Entries& stored : StoredLists()) {
        for (const std::vector<Entries>& other : ScriptsFrom(stored)) {
            const Entries& theirs = other.back();
            for (std::size_t loadedAfter = 0; loadedAfter < other.size(); ++loadedAfter) {
                const Entries& base = other[loadedAfter];
                for (const std::vector<Entries>& window : ScriptsFrom(base)) {
                    const Entries& mine = window.back();
                    ++histories;
                    const Merged first = Merge(theirs, base, mine, {});
                    std::string failure;
                    CheckMerge(theirs, base, mine, first, std::nullopt, first.unansweredKeys,
                               failure);
                    if (!first.unansweredKeys.empty()) ++withConflicts;
                    for (ConflictChoice choice : {ConflictChoice::Mine, ConflictChoice::Theirs}) {
                        if (!failure.empty()) break;
                        ConflictAnswers answers;
                        for (const std::u16string& key : first.unansweredKeys) {
                            answers[key] = choice;
                        }
                        const Merged settled = Merge(theirs, base, mine, answers);
                        if (!settled.unansweredKeys.empty()) failure = "asked twice";
                        if (failure.empty()) {
                            CheckMerge(theirs, base, mine, settled, choice, first.unansweredKeys,
                                       failure);
                        }
                    }
                    ASSERT_TRUE(failure.empty())
                        << failure << "\n stored " << Describe(stored) << "\n base   "
                        << Describe(base) << "\n theirs " << Describe(theirs) << "\n mine   "
                        << Describe(mine);
                }
            }
        }
    }
    // The world is large enough to hold conflicts, and small enough that most histories have none.
    EXPECT_GT(withConflicts, 0u);
    EXPECT_LT(withConflicts, histories / 2);
}

TEST(AccountMergeTest, ConflictsAreNamedAsTheStoreSpellsThemInItsOrder) {
    const Entries base = {{u"alice", u"1"}, {u"bob", u"1"}, {u"carol", u"1"}};
    const Entries theirs = {{u"Carol", u"2"}, {u"alice", u"2"}, {u"bob", u"1"}};
    const Entries mine = {{u"bob", u"1"}, {u"alice", u"3"}, {u"carol", u"3"}};
    const Merged merged = Merge(theirs, base, mine, {});
    EXPECT_EQ(merged.unanswered, (std::vector<std::u16string>{u"Carol", u"alice"}));
    EXPECT_EQ(merged.unansweredKeys, (std::vector<std::u16string>{u"carol", u"alice"}));
}

TEST(AccountMergeTest, QuestionNamesTwentyAtMostThenHowManyMore) {
    struct Case {
        const char* name;
        std::size_t count;
        std::u16string names;
    };
    std::u16string twenty;
    for (int i = 1; i <= 20; ++i) {
        const std::string n = (i > 1 ? ", a" : "a") + std::to_string(i);
        twenty.append(n.begin(), n.end());
    }
    const Case cases[] = {
        {"one", 1, u"a1"},
        {"two", 2, u"a1, a2"},
        {"twenty", 20, twenty},
        {"twenty-one", 21, twenty + u" and 1 more"},
        {"a thousand", 1000, twenty + u" and 980 more"},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> logins;
        for (std::size_t i = 1; i <= c.count; ++i) {
            const std::string n = "a" + std::to_string(i);
            logins.emplace_back(n.begin(), n.end());
        }
        EXPECT_EQ(ConflictQuestion(logins),
                  u"These accounts were changed both here and by another program since Orvane "
                  u"Config started: " +
                      c.names + u". Keep the versions from this window?")
            << c.name;
    }
}

TEST(AccountMergeTest, TwoAccountsUnderOneLoginAreNotMergeable) {
    const Entries one = {{u"alice", u"1"}}, two = {{u"alice", u"1"}, {u"ALICE", u"2"}};
    for (const auto& [theirs, base, mine] :
         {std::tuple{two, one, one}, std::tuple{one, two, one}, std::tuple{one, one, two}}) {
        EXPECT_FALSE(MergeAccounts(Records(theirs), Records(base), Records(mine), {}).has_value());
    }
    EXPECT_TRUE(HasOneAccountPerLogin({{u"alice", u"1"}, {u"bob", u"1"}}));
    EXPECT_FALSE(HasOneAccountPerLogin({{u"alice", u"1"}, {u"Alice", u"2"}}));
    EXPECT_FALSE(
        HasOneAccountPerLogin({{u"\u00C9lodie", u"1"}, {u"x", u"2"}, {u"\u00E9lodie", u"3"}}));
    EXPECT_TRUE(HasOneAccountPerLogin({}));
}

}  // namespace
}  // namespace orvane
