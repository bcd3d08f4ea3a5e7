// Message boxes as lines of standard error.
#include "cli/ConsoleMessages.h"

namespace orvane {

MessageAnswer ConsoleMessages::ShowMessage(const std::u16string& text, MessageIcon icon,
                                           MessageButtons buttons, const std::u16string&) {
    // A box's line breaks are the Windows pair; a terminal wants one.
    std::u16string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        line.push_back(text[i]);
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
