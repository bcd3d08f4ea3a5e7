// The CSV reader on its own: the form of the file, each fault with its line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/CsvAccounts.h"

namespace orvane {
namespace {

struct Row {
    std::size_t line;
    std::u16string login, password;
    bool operator==(const Row&) const = default;
};

struct Case {
    const char* name;
    std::string file;
    std::vector<Row> rows;  // when it reads
    std::size_t faultLine;  // 0 when it reads
};

// Names the case in the test's listing, rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CsvCase : public ::testing::TestWithParam<Case> {};

TEST_P(CsvCase, ReadsAsExpected) {
    const Case& c = GetParam();
    const auto read = ReadCsvAccounts(c.file);
    if (c.faultLine != 0) {
        ASSERT_TRUE(std::holds_alternative<CsvFault>(read));
        EXPECT_EQ(std::get<CsvFault>(read).line, c.faultLine);
        EXPECT_FALSE(std::get<CsvFault>(read).text.empty());
        return;
    }
    ASSERT_TRUE(std::holds_alternative<std::vector<CsvAccount>>(read));
    std::vector<Row> rows;
    for (const CsvAccount& a : std::get<std::vector<CsvAccount>>(read)) {
        rows.push_back({a.line, a.login, a.password});
    }
    EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvCase,
    ::testing::Values(
        Case{"Plain",
             "login,password\nalice,a1\nbob,b2\n",
             {{2, u"alice", u"a1"}, {3, u"bob", u"b2"}},
             0},
        Case{"CrLfAndNoFinalLineEnd",
             "login,password\r\nalice,a1\r\nbob,b2",
             {{2, u"alice", u"a1"}, {3, u"bob", u"b2"}},
             0},
        Case{"ByteOrderMark", "\xEF\xBB\xBFlogin,password\nalice,a1\n", {{2, u"alice", u"a1"}}, 0},
        Case{"QuotesCommasAndLineBreaks",
             "login,password\n\"a,b\",\"say \"\"hi\"\"\"\n\"multi\nline\",\"p\r\nq\"\ncarl,c\n",
             {{2, u"a,b", u"say \"hi\""}, {3, u"multi\nline", u"p\r\nq"}, {6, u"carl", u"c"}},
             0},
        Case{"NonAsciiText",
             "login,password\n\xC3\xA9lise,p\xE2\x82\xAC\n",
             {{2, u"\u00E9lise", u"p\u20AC"}},
             0},
        Case{"SpacesKept", "login,password\n  alice , a \n", {{2, u"  alice ", u" a "}}, 0},
        Case{"HeaderOnly", "login,password\n", {}, 0},
        Case{"EmptyLastLine", "login,password\nalice,a\n\n", {{2, u"alice", u"a"}}, 0},
        Case{"EmptyFile", "", {}, 1}, Case{"MissingHeader", "alice,a1\n", {}, 1},
        Case{"HeaderInOtherCase", "Login,Password\nalice,a\n", {}, 1},
        Case{"ShortRow", "login,password\nalice,a\nbob\n", {}, 3},
        Case{"LongRow", "login,password\nalice,a,x\n", {}, 2},
        Case{"BlankLineBetween", "login,password\nalice,a\n\nbob,b\n", {}, 3},
        Case{"UnclosedQuote", "login,password\nalice,a\n\"bob,b\nc,d\n", {}, 3},
        Case{"TextAfterClosingQuote", "login,password\n\"alice\"x,a\n", {}, 2},
        Case{"QuoteInsideBareField", "login,password\nal\"ice,a\n", {}, 2},
        Case{"LineCountedPastQuotedBreaks", "login,password\n\"a\nb\",p\nbob\n", {}, 4},
        Case{"NotUtf8", "login,password\nalice,\xFF\n", {}, 2}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orvane
