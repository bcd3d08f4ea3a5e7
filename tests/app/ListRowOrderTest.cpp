// The list's rows kept in order across changes: after each change, the rows a full sort gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/AccountLogins.h"
#include "app/ListRowOrder.h"
#include "tests/support/ListTexts.h"

namespace orvane {
namespace {

// A source whose texts the test changes between updates, as the account table changes; when it
// `tells`, it answers which entries changed, as the table does, and counts the texts read.
class ChangingTexts final : public ListSource {
  public:
    explicit ChangingTexts(bool tells = false) : tells_(tells) {}
    std::size_t Size() const override { return texts_.size(); }
    std::u16string_view Text(std::size_t entry) const override {
        ++reads;
        return texts_.at(entry);
    }
    std::uint64_t Revision() const override { return tells_ ? changes_.size() + 1 : 0; }
    bool ChangedSince(std::uint64_t revision, std::vector<std::size_t>& entries) const override {
        if (!tells_ || revision == 0) return false;
        entries.insert(entries.end(), changes_.begin() + static_cast<std::ptrdiff_t>(revision - 1),
                       changes_.end());
        return true;
    }
    void Change(const std::function<void(std::vector<std::u16string>&)>& apply) {
        std::vector<std::u16string> before = texts_;
        apply(texts_);
        for (std::size_t entry = 0; entry < std::min(before.size(), texts_.size()); ++entry) {
            if (before[entry] != texts_[entry]) changes_.push_back(entry);
        }
    }

    mutable std::size_t reads = 0;

  private:
    bool tells_;
    std::vector<std::u16string> texts_;
    std::vector<std::size_t> changes_;  // one entry per change: the source's marks count them
};

int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c + 0; };
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return lower(a[i]) < lower(b[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<std::size_t> SortAll(const ListSource& source) {
    std::vector<std::size_t> rows;
    for (std::size_t entry = 0; entry < source.Size(); ++entry) {
        if (!source.Text(entry).empty()) rows.push_back(entry);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        return CompareIgnoringCase(source.Text(a), source.Text(b)) < 0;
    });
    return rows;
}

// Run with a source that keeps no record of its changes, and with one that tells them: the
// rows must be the same, and the second is read only where it changed.
class ListRowOrderChanges : public ::testing::TestWithParam<bool> {};

TEST_P(ListRowOrderChanges, EachChangeGivesTheRowsOfAFullSortAndSortsAllOnlyWhenMuchChanged) {
    const bool tells = GetParam();
    ChangingTexts source(tells);
    // Two letters after "user", many pairs twice: ties in entry order.
    source.Change([](auto& t) {
        for (int i = 0; i < 500; ++i) {
            const std::u16string letters{static_cast<char16_t>(u'a' + i % 26),
                                         static_cast<char16_t>(u'a' + i * 7 % 26)};
            t.push_back(u"user" + letters);
        }
    });
    struct Change {
        const char* what;
        std::function<void(std::vector<std::u16string>&)> apply;
        bool sortsAll;
    };
    const std::vector<Change> changes = {
        {"first show", [](auto&) {}, true},
        {"nothing changed", [](auto&) {}, false},
        {"added at the end", [](auto& t) { t.push_back(u"userMM"); }, false},
        {"added, equal but for case to an earlier one", [](auto& t) { t.push_back(u"USERAA"); },
         false},
        {"renamed to sort first", [](auto& t) { t[250] = u"aaa"; }, false},
        {"renamed to its own text in other case", [](auto& t) { t[10] = u"USERKU"; }, false},
        {"deleted", [](auto& t) { t[3].clear(); }, false},
        {"deleted, then its place unchanged", [](auto&) {}, false},
        {"most renamed",
         [](auto& t) {
             for (std::size_t i = 0; i < t.size(); i += 2) t[i] = u"z" + t[i];
         },
         true},
    };
    ListRowOrder order;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        source.Change(change.apply);
        source.reads = 0;
        bool sortedAll = false;
        const std::vector<std::size_t>& rows = order.Update(
            source,
            [&sortedAll](const ListSource& all) {
                sortedAll = true;
                return SortAll(all);
            },
            CompareIgnoringCase);
        const std::size_t reads = source.reads;
        EXPECT_EQ(rows, SortAll(source));
        EXPECT_EQ(sortedAll, change.sortsAll);
        if (tells && !change.sortsAll) {
            EXPECT_LT(reads, source.Size() / 4);
        }
    }

    // Another source is sorted afresh.
    const test::ListTexts other{u"b", u"a"};
    EXPECT_EQ(order.Update(other, SortAll, CompareIgnoringCase), (std::vector<std::size_t>{1, 0}));
}

INSTANTIATE_TEST_SUITE_P(, ListRowOrderChanges, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Told" : "Read";
                         });

// The account table tells the list what changed: through every kind of change, a copy of the
// table put back after the original moved on among them, the rows stay those of a full sort.
TEST(ListRowOrderTest, TheAccountTablesOwnChangesKeepTheRowsOfAFullSort) {
    ResetAccountTable();
    std::mt19937 random(33);
    const auto someLogin = [&random] {
        const char16_t letters[] = {u'a', u'B', u'b', u'c'};
        std::u16string login;
        for (int i = 0; i < 3; ++i) login += letters[random() % 4];
        return login;
    };
    for (int i = 0; i < 400; ++i) AppendAccount(someLogin(), u"p");
    const AccountLogins logins;
    ListRowOrder order;
    for (int round = 0; round < 400; ++round) {
        const auto entry = static_cast<std::size_t>(random() % Accounts.size());
        switch (random() % 6) {
            case 0:
                Accounts.Set(entry, someLogin(), u"p");
                break;
            case 1:
                DeleteAccount(Accounts[entry].Login);
                break;
            case 2:
                AppendAccount(someLogin(), u"p");
                break;
            case 3: {  // put back a copy whose history left the table's
                AccountTable copy = Accounts;
                Accounts.Set(entry, someLogin(), u"p");
                order.Update(logins, SortAll, CompareIgnoringCase);
                copy.Set((entry + 1) % copy.size(), someLogin(), u"p");
                Accounts = copy;
                break;
            }
            case 4: {  // put back a copy that moved on alone
                AccountTable copy = Accounts;
                copy.Set(entry, someLogin(), u"p");
                Accounts = copy;
                break;
            }
            default:
                break;  // shown again unchanged
        }
        ASSERT_EQ(order.Update(logins, SortAll, CompareIgnoringCase), SortAll(logins))
            << "round " << round;
    }
    ResetAccountTable();
}

TEST(ListRowOrderTest, FindGivesTheFirstRowShowingExactlyTheText) {
    const test::ListTexts source{u"bob", u"Anna", u"anna", u"carl", u"anna", u"ANNA", u""};
    ListRowOrder order;
    const std::vector<std::size_t>& rows = order.Update(source, SortAll, CompareIgnoringCase);
    const auto firstRowShowing = [&](std::u16string_view text) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (source.Text(rows[row]) == text) return static_cast<int>(row);
        }
        return -1;
    };
    // The ones equal but for case sort together; the search must pass over those that differ.
    for (const std::size_t entry : {2u, 1u, 5u, 0u, 3u}) {
        EXPECT_EQ(order.Find(source.Text(entry)), firstRowShowing(source.Text(entry))) << entry;
    }
    EXPECT_EQ(order.Find(u"ann"), -1);
    EXPECT_EQ(order.Find(u"dora"), -1);
    EXPECT_EQ(order.Find(u""), -1) << "an entry without a text has no row";

    // A comparison that does not order texts as the rows are still finds each one.
    order.Update(source, SortAll, [](std::u16string_view, std::u16string_view) { return 1; });
    EXPECT_EQ(order.Find(u"carl"), firstRowShowing(u"carl"));
}

}  // namespace
}  // namespace orvane
