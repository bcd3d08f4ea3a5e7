// Message boxes as lines of standard error.
#include "cli/ConsoleMessages.h"

#include <optional>

#include "store/StoredSettings.h"

namespace orvane {

namespace {

// The file a damaged store would be kept as, when `text` is the window's question about it.
std::optional<std::u16string> DamagedStoreKeptAs(const std::u16string& text) {
    // The question for an empty name ends "kept as ."; for any other it ends in the name and ".".
    const std::u16string whole = DamagedStoreQuestion(u"");
    const std::u16string head = whole.substr(0, whole.size() - 1);
    if (text.size() <= whole.size() || !text.starts_with(head) || !text.ends_with(u".")) {
        return std::nullopt;
    }
    return text.substr(head.size(), text.size() - head.size() - 1);
}

// A question answered No, said as what happened: the window's question about a damaged store
// tells where the file "is kept", which a No never does.
std::u16string AsAnsweredNo(const std::u16string& question) {
    if (const std::optional<std::u16string> keptAs = DamagedStoreKeptAs(question)) {
        return u"The file that holds the saved accounts is damaged. Nothing was changed. To start "
               u"with an empty list, open the Orvane Config window and answer Yes: the damaged "
               u"file is then kept as " +
               *keptAs + u".";
    }
    return question;
}

}  // namespace

MessageAnswer ConsoleMessages::ShowMessage(const std::u16string& text, MessageIcon icon,
                                           MessageButtons buttons, const std::u16string&) {
    if (!passedOver_.empty() && text == passedOver_) {
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    const std::u16string shown = buttons == MessageButtons::Ok ? text : AsAnsweredNo(text);
    // A box's line breaks are the Windows pair; a terminal wants one.
    std::u16string line;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == u'\r' && i + 1 < shown.size() && shown[i + 1] == u'\n') continue;
        line.push_back(shown[i]);
    }
    console_.WriteError(line + u"\n");
    if (icon != MessageIcon::Information) trouble_ = true;
    // Every question is answered with what changes nothing.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return buttons == MessageButtons::YesNoCancelDefaultCancel ? MessageAnswer::Cancel
                                                               : MessageAnswer::No;
}

bool ConsoleMessages::TakeTrouble() {
    const bool trouble = trouble_;
    trouble_ = false;
    return trouble;
}

}  // namespace orvane
