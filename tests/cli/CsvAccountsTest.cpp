// The CSV reader on its own: the form of the file, each fault with its line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/CsvAccounts.h"

namespace orvane {
namespace {

// One row as the reader gave it, together with the line it began on, so that a row whose quoted
// fields span several lines is still checked against its starting line.
struct Row {
    std::size_t line;
    std::u16string login, password;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of rows, field by field, and
    // print both vectors when they differ.
    bool operator==(const Row&) const = default;
};

// One file's text paired with everything the reader should make of it: the rows it keeps and the
// lines of its faults.
struct Case {
    const char* name;
    std::string file;
    std::vector<Row> rows;                // the rows that read
    std::vector<std::size_t> faultLines;  // every fault's line, in order
};

// Names the case in the test's listing, rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CsvCase : public ::testing::TestWithParam<Case> {};

// Each case is checked on two separate lists, the fault lines and the rows, so that one test shows
// both that bad rows are reported and that good rows around them are still read.
TEST_P(CsvCase, ReadsAsExpected) {
    const Case& c = GetParam();
    const CsvRead read = ReadCsvAccounts(c.file);
    std::vector<std::size_t> faultLines;
    for (const CsvFault& fault : read.faults) {
        faultLines.push_back(fault.line);
        // A fault must carry some wording as well as a line, but its text is not compared here.
        EXPECT_FALSE(fault.text.empty());
    }
    EXPECT_EQ(faultLines, c.faultLines);
    std::vector<Row> rows;
    // Only the line, the login and the password are copied, so any other field of CsvAccount is
    // left out of the comparison.
    for (const CsvAccount& a : read.accounts) rows.push_back({a.line, a.login, a.password});
    EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvCase,
    ::testing::Values(
        Case{"Plain",
             "login,password\nalice,a1\nbob,b2\n",
             {{2, u"alice", u"a1"}, {3, u"bob", u"b2"}},
             {}},
        Case{"CrLfAndNoFinalLineEnd",
             "login,password\r\nalice,a1\r\nbob,b2",
             {{2, u"alice", u"a1"}, {3, u"bob", u"b2"}},
             {}},
        Case{"ByteOrderMark", "\xEF\xBB\xBFlogin,password\nalice,a1\n", {{2, u"alice", u"a1"}}, {}},
        Case{"QuotesCommasAndLineBreaks",
             "login,password\n\"a,b\",\"say \"\"hi\"\"\"\n\"multi\nline\",\"p\r\nq\"\ncarl,c\n",
             {{2, u"a,b", u"say \"hi\""}, {3, u"multi\nline", u"p\r\nq"}, {6, u"carl", u"c"}},
             {}},
        Case{"NonAsciiText",
             "login,password\n\xC3\xA9lise,p\xE2\x82\xAC\n",
             {{2, u"\u00E9lise", u"p\u20AC"}},
             {}},
        Case{"SpacesKept", "login,password\n  alice , a \n", {{2, u"  alice ", u" a "}}, {}},
        Case{"HeaderOnly", "login,password\n", {}, {}},
        Case{"EmptyLastLine", "login,password\nalice,a\n\n", {{2, u"alice", u"a"}}, {}},
        Case{"EmptyFile", "", {}, {1}}, Case{"MissingHeader", "alice,a1\n", {}, {1}},
        Case{"HeaderInOtherCase", "Login,Password\nalice,a\n", {{2, u"alice", u"a"}}, {1}},
        Case{"ShortRow", "login,password\nalice,a\nbob\n", {{2, u"alice", u"a"}}, {3}},
        Case{"LongRow", "login,password\nalice,a,x\n", {}, {2}},
        Case{"BlankLineBetween",
             "login,password\nalice,a\n\nbob,b\n",
             {{2, u"alice", u"a"}, {4, u"bob", u"b"}},
             {3}},
        Case{
            "UnclosedQuote", "login,password\nalice,a\n\"bob,b\nc,d\n", {{2, u"alice", u"a"}}, {3}},
        Case{"TextAfterClosingQuote", "login,password\n\"alice\"x,a\n", {}, {2}},
        Case{"QuoteInsideBareField", "login,password\nal\"ice,a\n", {}, {2}},
        Case{"LineCountedPastQuotedBreaks",
             "login,password\n\"a\nb\",p\nbob\n",
             {{2, u"a\nb", u"p"}},
             {4}},
        Case{"NotUtf8", "login,password\nalice,\xFF\n", {}, {2}},
        // Every fault is found, each on its line, and the rows between them still read.
        Case{"EveryFaultOfTheForm",
             "login,password\nal\"ice,a\nbob,b\ncarl\n\"d\"x,y\neve,\xFF\nfay,f,g\n",
             {{3, u"bob", u"b"}},
             {2, 4, 5, 6, 7}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orvane
