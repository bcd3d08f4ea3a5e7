// The command line of orvane-config: the SQLite store and the POSIX files, no display.
#include "cli/CommandProgram.h"

#include <memory>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/linux/TerminalConsole.h"
#include "export/PlatformFileSystem.h"
#include "platform/PlatformRegistry.h"
#include "platform/linux/Utf8.h"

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

}  // namespace

int RunCommandProgram(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(NameFromUtf8(argv[i]));
    TerminalConsole console;
    std::unique_ptr<MessagesFeedback> feedback;
    CommandServices services{console, [] { return OpenPlatformRegistry(); },
                             [&feedback](MessageBoxApi& messages) {
                                 feedback = std::make_unique<MessagesFeedback>(messages);
                                 PlatformFileSystemOptions options;
                                 options.feedback = feedback.get();
                                 return OpenPlatformFileSystem(options);
                             },
                             u"orvane-config"};
    return RunCommandLine(arguments, services);
}

}  // namespace orvane
