// Message boxes and folder choosers answered from a script, each one recorded.
#include "tests/support/ScriptedAnswers.h"

#include <filesystem>
#include <stdexcept>

namespace orvane::testing {

void PrintTo(const ShownMessage& message, std::ostream* out) {
    *out << "\"" << std::filesystem::path(message.title).string()
         << "\": " << std::filesystem::path(message.text).string();
}

MessageAnswer ScriptedMessages::ShowMessage(const std::u16string& text, MessageIcon icon,
                                            MessageButtons buttons, const std::u16string& title) {
    shown.push_back({text, icon, buttons, title});
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers.empty()) {
        if (!unscripted_) throw std::logic_error("a question the test did not expect");
        return *unscripted_;
    }
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

ChosenFolder ScriptedChooser::ChooseFolder(const std::u16string& title,
                                           const std::u16string& start) {
    shown.push_back({title, start, messages_ != nullptr ? messages_->shown.size() : 0});
    if (answers.empty()) {
        if (!unscripted_) throw std::logic_error("a folder chooser the test did not expect");
        return *unscripted_;
    }
    const ChosenFolder answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace orvane::testing
