// The one rule for a separator at a folder's end, which the export's folder, the program's folder
// and the command line's target all go through.
#include <gtest/gtest.h>

#include <string>

#include "export/PathSeparator.h"
#include "export/mdlmisc2.h"

namespace orvane {
namespace {

// Each row is checked twice. The first check is the trimmed folder itself. The second is that
// ExportFolderIn puts exactly one kPathSeparator between the trimmed folder and "Orvane-USB". So
// "/" trims to "" and then joins to the separator plus "Orvane-USB", and "E:\\" trims to "E:" and
// joins to "E:" plus the separator plus "Orvane-USB".
TEST(PathSeparatorTest, OneTrailingSeparatorIsDroppedAndTheJoinPutsItBack) {
    struct Row {
        const char* name;
        std::u16string given;
        std::u16string folder;
    };
    const Row rows[] = {
        {"empty", u"", u""},
        {"no separator", u"/media/stick", u"/media/stick"},
        {"slash", u"/media/stick/", u"/media/stick"},
        {"backslash", u"E:\\Exports\\", u"E:\\Exports"},
        {"the other platform's separator", u"E:\\Exports/", u"E:\\Exports"},
        {"only one of two", u"/media/stick//", u"/media/stick/"},
        {"only one of mixed", u"E:\\Exports/\\", u"E:\\Exports/"},
        {"Linux root", u"/", u""},
        {"drive root", u"E:\\", u"E:"},
        {"separator alone inside", u"a/b", u"a/b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WithoutTrailingSeparator(row.given), row.folder);
        EXPECT_EQ(ExportFolderIn(WithoutTrailingSeparator(row.given)),
                  row.folder + kPathSeparator + u"Orvane-USB");
    }
}

TEST(PathSeparatorTest, BothPlatformsSeparatorsAndNothingElse) {
    EXPECT_TRUE(IsPathSeparator(u'/'));
    EXPECT_TRUE(IsPathSeparator(u'\\'));
    // The string is built with an explicit length of 5, so the trailing U+0000 is checked as well;
    // the literal alone would end just before it.
    for (const char16_t c : std::u16string(u":.* \0", 5))
        EXPECT_FALSE(IsPathSeparator(c)) << int(c);
}

}  // namespace
}  // namespace orvane
