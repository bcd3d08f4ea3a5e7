// The command line of orvane-config: the SQLite store and the POSIX files, no display.
#include "cli/CommandProgram.h"

#include <memory>
#include <vector>

#include "cli/CommandConsole.h"
#include "cli/CommandLine.h"
#include "export/PlatformFileSystem.h"
#include "platform/PlatformRegistry.h"
#include "platform/Utf8.h"
#include "platform/linux/StorePaths.h"

namespace orvane {

namespace {

// The copies' failures, which the window shows in windows of their own, as warnings.
class MessagesFeedback final : public ShellFeedback {
  public:
    explicit MessagesFeedback(MessageBoxApi& messages) : messages_(messages) {}

    void ProgressBegin(const std::u16string&, std::uint64_t) override {}
    bool ProgressAdvance(std::uint64_t) override { return true; }
    void ProgressEnd() override {}
    void ReportError(const std::u16string& title, const std::u16string& text) override {
        messages_.ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok, title);
    }

  private:
    MessageBoxApi& messages_;
};

// Where the store is, for the help: the file itself, and the variable that puts it elsewhere.
std::u16string StorePlace() {
    const std::string file = UserStorePath();
    std::u16string text = file.empty() ? u"No home folder was found to keep the accounts in.\n"
                                       : u"The accounts are kept in " + NameFromUtf8(file) + u".\n";
    text += u"Set ORVANE_USER_STORE to the full path of a file to keep them there instead.\n";
    return text;
}

}  // namespace

int RunCommandProgram(std::vector<std::u16string> arguments) {
    const std::unique_ptr<CommandConsole> console = OpenPlatformConsole();
    std::unique_ptr<MessagesFeedback> feedback;
    CommandServices services{*console, [] { return OpenPlatformRegistry(); },
                             [&feedback](MessageBoxApi& messages) {
                                 feedback = std::make_unique<MessagesFeedback>(messages);
                                 PlatformFileSystemOptions options;
                                 options.feedback = feedback.get();
                                 return OpenPlatformFileSystem(options);
                             },
                             u"orvane-config", StorePlace()};
    return RunCommandLine(arguments, services);
}

}  // namespace orvane
