// The three-way merge of account lists, account by account by login key.
#include "store/AccountMerge.h"

#include <string>

namespace orvane {

namespace {

bool SameVersion(const AccountEntry* a, const AccountEntry* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->Login == b->Login && a->Password == b->Password;
}

// Each account of a list by its key; nullptr where the list has none.
class KeyedList {
  public:
    explicit KeyedList(const AccountList& list) {
        byKey_.reserve(list.size());
        for (const AccountEntry& entry : list) byKey_.emplace(LowerCaseLogin(entry.Login), &entry);
    }
    const AccountEntry* Find(const std::u16string& key) const {
        const auto found = byKey_.find(key);
        return found == byKey_.end() ? nullptr : found->second;
    }
    bool Unique(std::size_t size) const { return byKey_.size() == size; }

  private:
    std::unordered_map<std::u16string, const AccountEntry*> byKey_;
};

}  // namespace

bool HasOneAccountPerLogin(const AccountList& list) { return KeyedList(list).Unique(list.size()); }

MergedAccounts MergeAccounts(const AccountList& theirs, const AccountList& base,
                             const AccountList& mine, const ConflictAnswers& answers) {
    const KeyedList theirsByKey(theirs), baseByKey(base), mineByKey(mine);
    MergedAccounts merged;
    merged.accounts.reserve(theirs.size() + mine.size() / 64);

    // The version an account keeps; nullptr when it is gone.
    const auto settle = [&](const std::u16string& key, const AccountEntry* their,
                            const AccountEntry* my) -> const AccountEntry* {
        const AccountEntry* was = baseByKey.Find(key);
        if (SameVersion(their, was)) return my;
        if (SameVersion(my, was) || SameVersion(my, their)) return their;
        const auto answer = answers.find(key);
        if (answer != answers.end()) return answer->second == ConflictChoice::Mine ? my : their;
        merged.unanswered.push_back(their != nullptr ? their->Login : my->Login);
        merged.unansweredKeys.push_back(key);
        return their;
    };

    for (const AccountEntry& their : theirs) {
        const std::u16string key = LowerCaseLogin(their.Login);
        if (const AccountEntry* kept = settle(key, &their, mineByKey.Find(key))) {
            merged.accounts.push_back(*kept);
        }
    }
    for (const AccountEntry& my : mine) {
        const std::u16string key = LowerCaseLogin(my.Login);
        if (theirsByKey.Find(key) != nullptr) continue;
        if (const AccountEntry* kept = settle(key, nullptr, &my)) merged.accounts.push_back(*kept);
    }
    return merged;
}

std::u16string ConflictQuestion(const std::vector<std::u16string>& logins) {
    std::u16string names;
    const std::size_t named = logins.size() < kConflictsNamed ? logins.size() : kConflictsNamed;
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) names += u", ";
        names += logins[i];
    }
    if (logins.size() > named) {
        const std::string more = std::to_string(logins.size() - named);
        names += u" and " + std::u16string(more.begin(), more.end()) + u" more";
    }
    return u"These accounts were changed both here and by another program since Orvane Config "
           u"started: " +
           names + u". Keep the versions from this window?";
}

}  // namespace orvane
