// The list's rows kept in order across changes: after each change, the rows a full sort gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/ListRowOrder.h"
#include "tests/support/ListTexts.h"

namespace orvane {
namespace {

// A source whose texts the test changes between updates, as the account table changes.
class ChangingTexts final : public ListSource {
  public:
    std::size_t Size() const override { return texts.size(); }
    std::u16string_view Text(std::size_t entry) const override { return texts.at(entry); }
    std::vector<std::u16string> texts;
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

TEST(ListRowOrderTest, EachChangeGivesTheRowsOfAFullSortAndSortsAllOnlyWhenMuchChanged) {
    ChangingTexts source;
    // Two letters after "user", many pairs twice: ties in entry order.
    for (int i = 0; i < 500; ++i) {
        const std::u16string letters{static_cast<char16_t>(u'a' + i % 26),
                                     static_cast<char16_t>(u'a' + i * 7 % 26)};
        source.texts.push_back(u"user" + letters);
    }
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
        change.apply(source.texts);
        bool sortedAll = false;
        const std::vector<std::size_t>& rows = order.Update(
            source,
            [&sortedAll](const ListSource& all) {
                sortedAll = true;
                return SortAll(all);
            },
            CompareIgnoringCase);
        EXPECT_EQ(rows, SortAll(source));
        EXPECT_EQ(sortedAll, change.sortsAll);
    }

    // Another source is sorted afresh.
    const test::ListTexts other{u"b", u"a"};
    EXPECT_EQ(order.Update(other, SortAll, CompareIgnoringCase), (std::vector<std::size_t>{1, 0}));
}

TEST(ListRowOrderTest, FindGivesTheFirstRowShowingExactlyTheText) {
    ChangingTexts source;
    source.texts = {u"bob", u"Anna", u"anna", u"carl", u"anna", u"ANNA", u""};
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
        EXPECT_EQ(order.Find(source.texts[entry]), firstRowShowing(source.texts[entry])) << entry;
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
