// The list's order worked out in one pass, over more logins than the program's windows can be
// driven through in a test, with the system's own sort keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "app/win32/Win32ListOrder.h"
#include "tests/support/ListTexts.h"

namespace orvane::win32 {
namespace {

int CompareAsTheListDoes(LCID locale, const std::u16string& a, const std::u16string& b) {
    return CompareStringW(locale, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a.c_str()),
                          static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.c_str()),
                          static_cast<int>(b.size()));
}

TEST(Win32ListOrder, ManyLoginsComeInTheListsOrderWithTiesInTableOrder) {
    // Letter case, hyphens and apostrophes (which the order weighs lightly), digits and
    // punctuation, logins equal but for case, deleted entries; shuffled, and once more behind one
    // long shared beginning, so that the keys tie for many bytes.
    const std::vector<std::u16string> stems = {u"anna",  u"Anna",  u"ANNA",  u"co-op", u"coop",
                                               u"co'op", u"Co_op", u"bob.1", u"bob1",  u"bob-1",
                                               u"10x",   u"9x",    u"x y",   u"xy",    u""};
    const LCID locale = GetUserDefaultLCID();
    for (const std::u16string beginning : {u"", u"Skype.User."}) {
        std::mt19937 random(3);
        std::vector<std::u16string> logins;
        for (int i = 0; i < 20000; ++i) {
            const std::u16string& stem = stems[random() % stems.size()];
            logins.push_back(
                stem.empty() ? stem
                             : beginning + stem +
                                   std::u16string(1, static_cast<char16_t>(u'0' + random() % 10)) +
                                   std::u16string(1, static_cast<char16_t>(u'0' + random() % 10)));
        }
        SCOPED_TRACE(std::string(beginning.begin(), beginning.end()));
        const std::vector<std::size_t> order = SortedForList(locale, test::ListTexts(logins));

        std::size_t shown = 0;
        for (const std::u16string& login : logins) shown += login.empty() ? 0u : 1u;
        ASSERT_EQ(order.size(), shown);
        for (std::size_t i = 1; i < order.size(); ++i) {
            const int compared =
                CompareAsTheListDoes(locale, logins[order[i - 1]], logins[order[i]]);
            ASSERT_NE(compared, CSTR_GREATER_THAN) << "place " << i << " is out of order";
            if (compared == CSTR_EQUAL) {
                ASSERT_LT(order[i - 1], order[i])
                    << "equal logins at " << i << " out of table order";
            }
        }
    }
}

}  // namespace
}  // namespace orvane::win32
