// Message boxes and folder choosers answered from a script, each one recorded: where a person
// would answer, the tests of the windows' logic and of the export answer ahead.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/FolderChooserApi.h"
#include "platform/MessageBoxApi.h"

namespace orvane::testing {

struct ShownMessage {
    std::u16string text;
    MessageIcon icon;
    MessageButtons buttons;
    std::u16string title;

    bool operator==(const ShownMessage&) const = default;
};

// The title and text, readable in a failure's report.
void PrintTo(const ShownMessage& message, std::ostream* out);

// A folder chooser as it was shown.
struct ShownChooser {
    std::u16string title;
    std::u16string start;
    std::size_t messagesBefore;  // how many message boxes had been shown when it opened

    bool operator==(const ShownChooser&) const = default;
};

// Message boxes answered from `answers`, in order; an OK box takes none. Once they run out, a
// question gets `unscripted`, or throws std::logic_error where that is empty: a question the
// test did not expect.
class ScriptedMessages : public MessageBoxApi {
  public:
    explicit ScriptedMessages(std::optional<MessageAnswer> unscripted = std::nullopt)
        : unscripted_(unscripted) {}

    MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon, MessageButtons buttons,
                              const std::u16string& title) override;

    std::deque<MessageAnswer> answers;
    std::vector<ShownMessage> shown;

  private:
    std::optional<MessageAnswer> unscripted_;
};

// The user in the folder chooser: answers from `answers`, in order. Once they run out, a chooser
// gets `unscripted`, or throws std::logic_error where that is empty. Each chooser is recorded
// with how many boxes `messages` (where given) had shown before it.
class ScriptedChooser : public FolderChooserApi {
  public:
    explicit ScriptedChooser(std::optional<ChosenFolder> unscripted = std::nullopt,
                             const ScriptedMessages* messages = nullptr)
        : unscripted_(std::move(unscripted)), messages_(messages) {}

    ChosenFolder ChooseFolder(const std::u16string& title, const std::u16string& start) override;

    std::deque<ChosenFolder> answers;
    std::vector<ShownChooser> shown;

  private:
    std::optional<ChosenFolder> unscripted_;
    const ScriptedMessages* messages_;
};

}  // namespace orvane::testing
