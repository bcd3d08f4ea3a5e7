// The process-wide account table and its operations.
#include "store/AccountTable.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace orvane {

AccountTable Accounts;
std::int32_t AccountCount = -1;

AccountTable::Slot AccountTable::Stored(std::u16string_view login, std::u16string_view password) {
    // The texts may view own_, which the appends below can move: they are measured first and
    // copied from where they are before own_ grows past its capacity.
    const std::size_t start = own_.size();
    const std::size_t length = login.size() + 1 + password.size();
    if (start + length >= kOwnBlock) throw std::length_error("account table");
    std::u16string record;
    record.reserve(length);
    record.append(login).append(1, u'\0').append(password);
    own_.append(record);
    return {static_cast<std::uint32_t>(start) | kOwnBlock, static_cast<std::uint32_t>(login.size()),
            static_cast<std::uint32_t>(password.size())};
}

std::uint64_t AccountTable::NewRevision() {
    // Shared by every table, so that no two states of any two tables carry the same mark.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void AccountTable::Changed(std::size_t entry) {
    revision_ = NewRevision();
    // The older half goes at once, so that a table rebuilt by appends moves little.
    if (changes_.size() == 2 * kChangesKept) {
        since_ = changes_[kChangesKept - 1].revision;
        changes_.erase(changes_.begin(), changes_.begin() + kChangesKept);
    }
    changes_.push_back({revision_, entry});
}

void AccountTable::ChangedAll() {
    revision_ = 0;
    since_ = 0;
    changes_.clear();
}

std::uint64_t AccountTable::Revision() const {
    if (revision_ == 0) since_ = revision_ = NewRevision();
    return revision_;
}

bool AccountTable::ChangedSince(std::uint64_t revision, std::vector<std::size_t>& entries) const {
    if (revision == 0) return false;
    auto after = std::find_if(changes_.begin(), changes_.end(), [revision](const Change& change) {
        return change.revision == revision;
    });
    if (after != changes_.end()) {
        ++after;
    } else if (revision == since_) {
        after = changes_.begin();
    } else {
        return false;
    }
    for (; after != changes_.end(); ++after) entries.push_back(after->entry);
    return true;
}

void AccountTable::Set(std::size_t index, std::u16string_view login, std::u16string_view password) {
    entries_[index] = Stored(login, password);
    Changed(index);
}

void AccountTable::ClearLogin(std::size_t index) {
    Slot& slot = entries_[index];
    // The password stays where it is: it now begins one unit after the login's old start.
    slot.start += slot.loginLength;
    slot.loginLength = 0;
    Changed(index);
}

void AccountTable::Append(std::u16string_view login, std::u16string_view password) {
    const Slot slot = Stored(login, password);
    entries_.push_back(slot);
    Changed(entries_.size() - 1);
}

bool AccountTable::AppendLoaded(const std::shared_ptr<const TextBlock>& text,
                                std::size_t loginStart, std::size_t loginLength,
                                std::size_t passwordLength) {
    if (loaded_ && loaded_ != text) return false;
    if (text->size() >= kOwnBlock) return false;
    loaded_ = text;
    entries_.push_back({static_cast<std::uint32_t>(loginStart),
                        static_cast<std::uint32_t>(loginLength),
                        static_cast<std::uint32_t>(passwordLength)});
    // A load appends every entry: no record of each.
    ChangedAll();
    return true;
}

void AccountTable::Reset() {
    loaded_.reset();
    own_ = std::u16string();
    entries_.assign(1, Slot{});
    ChangedAll();
}

void AccountTable::Resize(std::size_t count) {
    if (count == entries_.size()) return;
    entries_.resize(count);
    ChangedAll();
}

void ResetAccountTable() {
    Accounts.Reset();
    AccountCount = -1;
}

namespace {

// Simple (one-to-one) lower-case mapping for the scripts a login is likely to use. The same
// code serves both builds, so a table behaves alike on Windows and on Linux.
char16_t LowerCaseUnit(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c < 0x00C0) return c;
    if (c <= 0x00DE) return c == 0x00D7 ? c : static_cast<char16_t>(c + 0x20);  // Latin-1
    if (c >= 0x0100 && c <= 0x017F) {  // Latin Extended-A: pairs, with a few odd ones out
        if (c == 0x0130) return u'i';
        if (c == 0x0178) return 0x00FF;
        const bool oddPairs = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
        if (c == 0x0138 || c == 0x0149 || c == 0x017F) return c;
        if (oddPairs) return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
        return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
    }
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return static_cast<char16_t>(c + 0x20);  // Greek
    if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);  // Cyrillic
    if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
    return c;
}

}  // namespace

char16_t LowerCaseLoginUnit(char16_t unit) { return LowerCaseUnit(unit); }

std::u16string LowerCaseLogin(std::u16string_view login) {
    std::u16string lower(login);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerCaseUnit);
    return lower;
}

std::int32_t FindAccount(std::u16string_view key) {
    // A window asks for the same login several times (to open the dialog, to fill it, to change
    // the entry); over 100,000 accounts a walk takes a while, and while the table is as it was,
    // so is the answer.
    static struct {
        std::u16string key;
        std::uint64_t revision = 0;
        std::int32_t count = -1;
        std::int32_t index = -1;
    } last;
    const std::uint64_t revision = Accounts.Revision();
    if (revision == last.revision && AccountCount == last.count && key == last.key) {
        return last.index;
    }
    const std::u16string wanted = LowerCaseLogin(key);
    // The mapping keeps every unit a unit, so two logins match when they are as long and match
    // unit by unit; no lower-case copy of each entry is made on the way through the table.
    const auto matches = [&wanted](std::u16string_view login) {
        return login.size() == wanted.size() &&
               std::equal(
                   login.begin(), login.end(), wanted.begin(),
                   [](char16_t unit, char16_t lower) { return LowerCaseUnit(unit) == lower; });
    };
    std::int32_t found = -1;
    for (std::int32_t i = 0; i <= AccountCount && found == -1; ++i) {
        if (matches(Accounts[static_cast<std::size_t>(i)].Login)) found = i;
    }
    last = {std::u16string(key), revision, AccountCount, found};
    return found;
}

void AppendAccount(std::u16string_view login, std::u16string_view password) {
    ++AccountCount;
    Accounts.Resize(static_cast<std::size_t>(AccountCount));
    Accounts.Append(login, password);
}

void DeleteAccount(std::u16string_view key) {
    const std::int32_t index = FindAccount(key);
    if (index != -1) Accounts.ClearLogin(static_cast<std::size_t>(index));
}

}  // namespace orvane
