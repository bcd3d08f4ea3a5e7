// The three-way merge of account lists, account by account by login key.
#include "store/AccountMerge.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

namespace {

bool SameVersion(const AccountRecord* a, const AccountRecord* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->Login == b->Login && a->Password == b->Password;
}

// The matching rule for one unit, ASCII without a call.
char16_t Lower(char16_t unit) {
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
    return LowerCaseLoginUnit(unit);
}

// The key's hash, taken over the login's lower-cased units without making the key.
std::uint64_t KeyHash(std::u16string_view login) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char16_t unit : login) {
        hash = (hash ^ Lower(unit)) * 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Each account of a list by its key: an open-addressing table of indices into the list, each
// beside its key's hash, so that 100,000 accounts are indexed without an allocation or a key made
// for each, and a probe reads a login only when the hashes agree.
class KeyedList {
  public:
    static constexpr std::size_t kNone = ~std::size_t{0};

    explicit KeyedList(const AccountList& list) : list_(list) {
        std::size_t capacity = 16;
        while (capacity < list.size() * 2) capacity *= 2;
        slots_.assign(capacity, kEmpty);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint64_t hash = KeyHash(list[i].Login);
            const std::size_t slot = Slot(list[i].Login, hash);
            if (slots_[slot] == kEmpty) {
                slots_[slot] = (hash << 32) | i;
            } else {
                unique_ = false;
            }
        }
    }
    // The index of the account whose key `login` has, or kNone.
    std::size_t Find(std::u16string_view login) const {
        const std::uint64_t found = slots_[Slot(login, KeyHash(login))];
        return found == kEmpty ? kNone : static_cast<std::size_t>(found & 0xFFFFFFFF);
    }
    bool Unique() const { return unique_; }

  private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    // The slot that holds `login`'s key, or the empty one where it would go.
    std::size_t Slot(std::u16string_view login, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t tag = hash << 32;
        for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t held = slots_[slot];
            if (held == kEmpty) return slot;
            if ((held & ~std::uint64_t{0xFFFFFFFF}) == tag &&
                SameKey(list_[held & 0xFFFFFFFF].Login, login)) {
                return slot;
            }
        }
    }

    const AccountList& list_;
    std::vector<std::uint64_t> slots_;
    bool unique_ = true;
};

// Finds the accounts of one list by the key of another's, in the order of that other list. The
// lists a merge meets are mostly in the same order, so the account after the last one found is
// tried first, and the index only when that guess misses.
class KeyedWalk {
  public:
    KeyedWalk(const AccountList& list, const KeyedList& index) : list_(list), index_(index) {}

    std::size_t Find(std::u16string_view login) {
        if (next_ < list_.size() && SameKey(list_[next_].Login, login)) return next_++;
        const std::size_t found = index_.Find(login);
        if (found != KeyedList::kNone) next_ = found + 1;
        return found;
    }
    const AccountRecord* At(std::size_t index) const {
        return index == KeyedList::kNone ? nullptr : &list_[index];
    }

  private:
    const AccountList& list_;
    const KeyedList& index_;
    std::size_t next_ = 0;
};

}  // namespace

bool HasOneAccountPerLogin(const AccountList& list) { return KeyedList(list).Unique(); }

std::optional<MergedAccounts> MergeAccounts(const AccountList& theirs, const AccountList& base,
                                            const AccountList& mine,
                                            const ConflictAnswers& answers) {
    const KeyedList theirsByKey(theirs), baseByKey(base), mineByKey(mine);
    if (!theirsByKey.Unique() || !baseByKey.Unique() || !mineByKey.Unique()) return std::nullopt;
    KeyedWalk inBase(base, baseByKey), inMine(mine, mineByKey);
    MergedAccounts merged;
    merged.accounts.reserve(theirs.size() + mine.size() / 64);

    // The version an account keeps; nullptr when it is gone. `login` is either side's.
    const auto settle = [&](std::u16string_view login, const AccountRecord* their,
                            const AccountRecord* my) -> const AccountRecord* {
        const AccountRecord* was = inBase.At(inBase.Find(login));
        if (SameVersion(their, was)) return my;
        if (SameVersion(my, was) || SameVersion(my, their)) return their;
        std::u16string key = LowerCaseLogin(std::u16string(login));
        const auto answer = answers.find(key);
        if (answer != answers.end()) return answer->second == ConflictChoice::Mine ? my : their;
        merged.unanswered.emplace_back(their != nullptr ? their->Login : my->Login);
        merged.unansweredKeys.push_back(std::move(key));
        return their;
    };

    // Every account of mine whose key theirs holds is met in the walk over theirs.
    std::vector<bool> mineInTheirs(mine.size(), false);
    for (const AccountRecord& their : theirs) {
        const std::size_t my = inMine.Find(their.Login);
        if (my != KeyedList::kNone) mineInTheirs[my] = true;
        if (const AccountRecord* kept = settle(their.Login, &their, inMine.At(my))) {
            merged.accounts.push_back(*kept);
        }
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mineInTheirs[i]) continue;
        if (const AccountRecord* kept = settle(mine[i].Login, nullptr, &mine[i])) {
            merged.accounts.push_back(*kept);
        }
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
