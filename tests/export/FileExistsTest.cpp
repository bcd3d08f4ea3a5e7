// FileExists: one listing without folders, and an answer whatever the listing does.
#include <gtest/gtest.h>

#include <string>

#include "crypto/mdlAES.h"
#include "export/FileSystemApi.h"
#include "tests/support/NoFiles.h"

namespace orvane {
namespace {

// Answers the one listing FileExists makes, from a script.
class ScriptedFiles : public testing::NoFiles {
  public:
    // Name makes the listing report a file name, Nothing an empty name and Raise a
    // FileSystemError; Nothing is the default, so an unscripted listing finds nothing.
    enum class Answer { Name, Nothing, Raise };
    Answer answer = Answer::Nothing;
    std::u16string listedPath;
    bool foldersAsked = true;

    // Keeps the path and folder flag of the last call, so the test can check that FileExists
    // passes its path through unchanged and asks for files only.
    std::u16string ListFirstName(const std::u16string& path, bool foldersCount) override {
        listedPath = path;
        foldersAsked = foldersCount;
        if (answer == Answer::Raise) throw FileSystemError("cannot list");
        return answer == Answer::Name ? u"Skype.exe" : u"";
    }
};

TEST(FileExistsTest, TrueOnlyWhenTheListingNamesAFile) {
    struct Case {
        const char* name;
        ScriptedFiles::Answer answer;
        bool exists;
    };
    const Case cases[] = {
        {"a name", ScriptedFiles::Answer::Name, true},
        {"no name", ScriptedFiles::Answer::Nothing, false},
        {"listing raises", ScriptedFiles::Answer::Raise, false},
    };
    for (const Case& c : cases) {
        ScriptedFiles files;
        files.answer = c.answer;
        const std::u16string path = u"C:\\Program Files\\Skype\\Phone\\Skype.exe";
        // Starts opposite to the expected answer, so a call that throws and never assigns still
        // fails the comparison below.
        bool exists = !c.exists;
        EXPECT_NO_THROW(exists = FileExists(files, path)) << c.name;
        EXPECT_EQ(exists, c.exists) << c.name;
        EXPECT_EQ(files.listedPath, path) << c.name;
        EXPECT_FALSE(files.foldersAsked) << c.name << ": folders never count";
    }
}

}  // namespace
}  // namespace orvane
