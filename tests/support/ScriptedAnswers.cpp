// Message boxes and folder choosers answered from a script, each one recorded.
#include "tests/support/ScriptedAnswers.h"

#include <filesystem>
#include <stdexcept>

namespace orvane::testing {

namespace {

// The script's next answer; once it has run out, `unscripted`, or where there is none a throw
// that says what the test did not expect.
template <class Answer>
Answer NextAnswer(std::deque<Answer>& answers, const std::optional<Answer>& unscripted,
                  const char* unexpected) {
    if (answers.empty()) {
        if (!unscripted) throw std::logic_error(unexpected);
        return *unscripted;
    }
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

void PrintTo(const ShownMessage& message, std::ostream* out) {
    *out << "\"" << std::filesystem::path(message.title).string()
         << "\": " << std::filesystem::path(message.text).string();
}

MessageAnswer ScriptedMessages::ShowMessage(const std::u16string& text, MessageIcon icon,
                                            MessageButtons buttons, const std::u16string& title) {
    shown.push_back({text, icon, buttons, title});
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return NextAnswer(answers, unscripted_, "a question the test did not expect");
}

ChosenFolder ScriptedChooser::ChooseFolder(const std::u16string& title,
                                           const std::u16string& start) {
    shown.push_back({title, start, messages_ != nullptr ? messages_->shown.size() : 0});
    return NextAnswer(answers, unscripted_, "a folder chooser the test did not expect");
}

}  // namespace orvane::testing
