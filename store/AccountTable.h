// The process-wide account table that both windows edit, and its operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/TextBlock.h"

namespace orvane {

// One account held by value, for lists made apart from the table.
struct AccountEntry {
    std::u16string Login;
    std::u16string Password;
};

// One account as a list holds it, its texts viewed where they are kept (in a decrypted account
// text, or in the table): a list of 100,000 is read, merged and written without a copy of each.
struct AccountRecord {
    std::u16string_view Login;
    std::u16string_view Password;
};

// The entries, their texts kept side by side in two blocks rather than two strings each: the
// account text the table was loaded from, shared and never changed, and a block of the table's
// own for what was added or changed since. A changed entry's old text stays in its block unused.
// Copies share the loaded text.
class AccountTable {
  public:
    // Always at least 1: in the empty state the table holds one blank entry.
    std::size_t size() const { return entries_.size(); }
    // Entry `index` (below size()), viewing the table: the views hold until the table next
    // changes. An entry whose Login is empty is deleted: it keeps its place and its Password,
    // and every reader skips it.
    AccountRecord operator[](std::size_t index) const;

    // Entry `index` (below size()) now holds these texts, which may view the table itself.
    void Set(std::size_t index, std::u16string_view login, std::u16string_view password);
    // Empties the Login of entry `index` (below size()): the entry is deleted.
    void ClearLogin(std::size_t index);
    // Adds an entry at the end; the texts may view the table itself.
    void Append(std::u16string_view login, std::u16string_view password);
    // Adds an entry at the end that views `text` at these offsets, `text` being the block the
    // table was loaded from; false, and nothing added, when the table holds another loaded block.
    bool AppendLoaded(const std::shared_ptr<const TextBlock>& text, std::size_t loginStart,
                      std::size_t loginLength, std::size_t passwordLength);
    // The empty state: one blank entry, no blocks.
    void Reset();
    // Keeps the first `count` entries, adding blank ones up to it; 0 only just before an Append.
    void Resize(std::size_t count);

    // A mark of the table's entries as they are now: every change makes a new one, never given
    // to any table before, and a copy keeps its original's marks and the changes behind them.
    std::uint64_t Revision() const;
    // Adds to `entries` each entry changed since the table was at `revision` (an entry changed
    // twice may come twice); false, adding nothing, when the table cannot tell: the mark is
    // another table's, or older than the few latest changes it keeps.
    bool ChangedSince(std::uint64_t revision, std::vector<std::size_t>& entries) const;

  private:
    // Where an entry's texts are: the login at `start` in its block, the password right after
    // its U+0000. Both blocks stay under 2^31 units, the top bit of `start` naming the own block.
    struct Slot {
        std::uint32_t start = 0;
        std::uint32_t loginLength = 0;
        std::uint32_t passwordLength = 0;
    };
    static constexpr std::uint32_t kOwnBlock = 0x80000000u;

    // One change of one entry, and the mark it made.
    struct Change {
        std::uint64_t revision = 0;
        std::size_t entry = 0;
    };
    // At least this many of the latest changes are kept: more than a window makes between two
    // looks at the table.
    static constexpr std::size_t kChangesKept = 64;

    Slot Stored(std::u16string_view login, std::u16string_view password);
    // A new mark for a change of `entry`.
    void Changed(std::size_t entry);
    // A change of many entries: no earlier mark can be answered.
    void ChangedAll();

    std::shared_ptr<const TextBlock> loaded_;
    std::u16string own_;
    std::vector<Slot> entries_ = std::vector<Slot>(1);
    // 0 until asked for after a change of many entries (a load makes 100,000 at once): the mark
    // is made then. Marks are never 0.
    mutable std::uint64_t revision_ = 0;
    // The changes since the table was at `since_` (0: since no mark), oldest first.
    mutable std::uint64_t since_ = 0;
    std::vector<Change> changes_;

    static std::uint64_t NewRevision();
};

// Inline: the list reads each login several times at every show.
inline AccountRecord AccountTable::operator[](std::size_t index) const {
    const Slot slot = entries_[index];
    if (slot.loginLength == 0 && slot.passwordLength == 0) return {};
    // Every slot lies inside its block, as Stored and AppendLoaded made it, so no bounds are
    // checked again here.
    const char16_t* block = (slot.start & kOwnBlock) != 0 ? own_.data() : loaded_->data();
    const char16_t* login = block + (slot.start & ~kOwnBlock);
    return {{login, slot.loginLength}, {login + slot.loginLength + 1, slot.passwordLength}};
}

// Entries 0..AccountCount are in use; in the empty state the table holds one blank entry and
// AccountCount is -1.
extern AccountTable Accounts;
// Highest index in use, -1 when none. Only grows while the program runs.
extern std::int32_t AccountCount;

// Back to the empty state: one blank element, AccountCount -1.
void ResetAccountTable();

// The login-matching rule: the same lower-case mapping on both sides, nothing else folded.
std::u16string LowerCaseLogin(std::u16string_view login);
// The rule for one code unit: every unit maps to one unit, so two logins match when they are as
// long and match unit by unit.
char16_t LowerCaseLoginUnit(char16_t unit);

// Index of the first entry, in table order, whose Login matches `key` without regard to case;
// -1 when none does. Deleted entries match only an empty key.
std::int32_t FindAccount(std::u16string_view key);

// Adds an entry after the last one in use (reusing element 0 from the empty state). No checks.
void AppendAccount(std::u16string_view login, std::u16string_view password);

// Blanks the Login of the entry FindAccount returns for `key`; nothing when there is none.
void DeleteAccount(std::u16string_view key);

// Calls `visit` with each live entry (one whose Login is not empty) in table order, viewing the
// table: the walk that every reader of the table makes. It covers the entries in use when it
// starts, AccountCount taken once, and never reads past the table's end.
template <typename Visit>
void ForEachLiveAccount(Visit visit) {
    const std::int32_t last = AccountCount;
    for (std::int32_t i = 0; i <= last && static_cast<std::size_t>(i) < Accounts.size(); ++i) {
        const AccountRecord entry = Accounts[static_cast<std::size_t>(i)];
        if (!entry.Login.empty()) visit(entry);
    }
}

}  // namespace orvane
