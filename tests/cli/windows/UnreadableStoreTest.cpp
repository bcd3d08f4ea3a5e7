// The commands against a settings key the registry refuses. Wine does not enforce registry
// rights, so the refusal is injected over the real registry, and the commands run in-process.
// The advice's words, for each read that can be refused, are the start's
// (tests/store/windows/RegistryAdviceTest.cpp); here, what each command does with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandConsole.h"
#include "cli/CommandLine.h"
#include "crypto/mdlAES.h"
#include "export/PlatformFileSystem.h"
#include "platform/Registry.h"
#include "store/StoredSettings.h"
#include "tests/support/FailingRegistry.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStore.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// Standard output and error kept; input is a pipe holding `input`.
class CapturedConsole final : public CommandConsole {
  public:
    explicit CapturedConsole(std::u16string input) : input_(std::move(input)) {}

    void WriteOut(const std::u16string& text) override { out += text; }
    void WriteError(const std::u16string& text) override { err += text; }
    bool InputIsTerminal() override { return false; }
    InputLine ReadHiddenLine(const std::u16string&) override { return {}; }
    InputLine ReadInputLine() override {
        if (input_.empty()) return {};
        return {InputLine::Outcome::Read, std::exchange(input_, {})};
    }

    std::u16string out, err;

  private:
    std::u16string input_;
};

TEST(UnreadableStoreTest, EveryCommandGivesTheAdviceAndWritesNothing) {
    testing::TestStore store(testing::SettingsKeys());
    RegWriteDword(store.registry(), kCurrentUser, kSettingsKey, u"VC", 1);
    RegWriteBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data",
                   EncryptText(u"OValice\0a\0\0"s, GetPassPhrase()));
    const ByteArray before =
        RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {});
    ASSERT_TRUE(before);
    const testing::RegistryFault refused{kCurrentUser, kSettingsKey, u""};
    const std::u16string advice =
        store.registry().FailureAdvice({kCurrentUser, kSettingsKey, refused.status, false}) + u"\n";

    testing::TempFolder files;
    std::ofstream(files / "new.csv", std::ios::binary) << "login,password\r\nbob,b\r\n";
    const std::u16string csv = (files / "new.csv").u16string();
    const std::u16string exportTo = (files / "usb").u16string();
    std::filesystem::create_directory(files / "usb");

    struct Case {
        std::vector<std::u16string> arguments;
        std::u16string input;
        std::u16string after = {};  // what the command says after the advice
    };
    const Case commands[] = {
        {{u"list"}, u""},
        {{u"add", u"bob"}, u"b"},
        {{u"remove", u"alice"}, u""},
        {{u"import", csv}, u"", u"Nothing was imported.\n"},
        {{u"export", exportTo}, u""},
    };
    for (const Case& command : commands) {
        SCOPED_TRACE(std::filesystem::path(command.arguments[0]).string());
        CapturedConsole console(command.input);
        CommandServices services{console,
                                 [&] {
                                     return std::make_unique<testing::FailingRegistry>(
                                         store.registry(), std::vector{refused});
                                 },
                                 [](MessageBoxApi&) { return OpenPlatformFileSystem(); },
                                 u"Orvane_Config",
                                 {}};
        EXPECT_EQ(RunCommandLine(command.arguments, services), 1);
        EXPECT_EQ(console.err, advice + command.after);
        EXPECT_EQ(console.out, u"");
        EXPECT_EQ(RegReadBinary(store.registry(), kCurrentUser, kSettingsKey, u"Data", {}), before);
        EXPECT_FALSE(std::filesystem::exists(files / "usb" / "Orvane-USB"));
    }
}

}  // namespace
}  // namespace orvane
