// The list's order worked out in one pass, over more logins than the program's windows can be
// driven through in a test, with the system's own sort keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "app/win32/Win32AsciiSortKeys.h"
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
    // long shared beginning, so that the keys tie for many bytes; letters that some locales sort
    // as one ("ch" in Czech, "aa" in Danish), in those locales too.
    const std::vector<std::u16string> stems = {u"anna",  u"Anna",  u"ANNA",  u"co-op", u"coop",
                                               u"co'op", u"Co_op", u"bob.1", u"bob1",  u"bob-1",
                                               u"10x",   u"9x",    u"x y",   u"xy",    u"chata",
                                               u"cizi",  u"hrad",  u"aase",  u"azur",  u""};
    const LCID czech = MAKELCID(MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT), SORT_DEFAULT);
    const LCID danish = MAKELCID(MAKELANGID(LANG_DANISH, SUBLANG_DEFAULT), SORT_DEFAULT);
    for (const LCID locale : {GetUserDefaultLCID(), czech, danish}) {
        for (const std::u16string beginning : {u"", u"Skype.User."}) {
            std::mt19937 random(3);
            std::vector<std::u16string> logins;
            for (int i = 0; i < 20000; ++i) {
                const std::u16string& stem = stems[random() % stems.size()];
                logins.push_back(
                    stem.empty()
                        ? stem
                        : beginning + stem +
                              std::u16string(1, static_cast<char16_t>(u'0' + random() % 10)) +
                              std::u16string(1, static_cast<char16_t>(u'0' + random() % 10)));
            }
            SCOPED_TRACE(std::string(beginning.begin(), beginning.end()) + " in locale " +
                         std::to_string(locale));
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
}

// The keys laid together from the characters' keys are the system's own, byte for byte, in the
// locales where they are used; and not used where letters sort as one.
TEST(Win32AsciiSortKeys, LaidKeysAreTheSystemsOwnOrAreNotUsed) {
    struct Case {
        const char* name;
        LANGID language;
        bool usable;
    };
    const Case cases[] = {
        {"English", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), true},
        {"Russian", MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), true},
        {"Japanese", MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), true},
        {"Czech", MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT), false},
        {"Danish", MAKELANGID(LANG_DANISH, SUBLANG_DEFAULT), false},
        {"Hungarian", MAKELANGID(LANG_HUNGARIAN, SUBLANG_DEFAULT), false},
        {"Spanish, traditional sort", MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LCID locale = MAKELCID(c.language, SORT_DEFAULT);
        const AsciiSortKeys laid(locale);
        ASSERT_EQ(laid.Usable(), c.usable);
        // Every printable character and some others, in texts up to past the laid keys' room.
        std::mt19937 random(5);
        int laidCount = 0;
        for (int i = 0; i < 5000; ++i) {
            std::u16string text(1 + random() % 70, u' ');
            for (char16_t& ch : text) {
                ch = random() % 50 == 0 ? static_cast<char16_t>(random() % 0x100)
                                        : static_cast<char16_t>(0x20 + random() % 0x5F);
            }
            std::string fromPieces;
            if (!laid.Append(text, fromPieces)) {
                ASSERT_TRUE(fromPieces.empty());
                continue;
            }
            ++laidCount;
            const int size = LCMapStringW(locale, kListSortKeyFlags,
                                          reinterpret_cast<const wchar_t*>(text.data()),
                                          static_cast<int>(text.size()), nullptr, 0);
            std::string fromSystem(static_cast<std::size_t>(size), '\0');
            LCMapStringW(locale, kListSortKeyFlags, reinterpret_cast<const wchar_t*>(text.data()),
                         static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(fromSystem.data()),
                         size);
            ASSERT_EQ(fromPieces, fromSystem) << "text " << i;
        }
        // Texts with "-", "'" and characters past ASCII are the system's; the rest laid.
        if (c.usable) {
            EXPECT_GT(laidCount, 500);
        }
    }
}

}  // namespace
}  // namespace orvane::win32
