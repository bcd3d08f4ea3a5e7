// The paths of a copy or deletion as the Windows shell reads them: each ends in U+0000, the list
// in one more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/windows/ShellPathList.h"

namespace orvane {
namespace {

TEST(ShellPathListTest, EachPathEndsInNulAndTheListInOneMore) {
    using namespace std::string_literals;
    struct Row {
        const char* name;
        std::vector<std::u16string> paths;
        std::u16string packed;
    };
    const Row rows[] = {
        {"none", {}, u"\0"s},
        {"one", {u"C:\\P\\Orvane.exe"}, u"C:\\P\\Orvane.exe\0\0"s},
        {"a folder target", {u"E:\\Orvane-USB\\"}, u"E:\\Orvane-USB\\\0\0"s},
        {"two", {u"C:\\a", u"C:\\b c"}, u"C:\\a\0C:\\b c\0\0"s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShellPathList(row.paths), row.packed);
    }
}

}  // namespace
}  // namespace orvane
