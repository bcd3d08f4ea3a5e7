// Modal message boxes: the only way the program tells the user anything.
#pragma once

#include <string>

namespace orvane {

// The title of every box that names none of its own.
inline constexpr char16_t kApplicationTitle[] = u"Orvane_Config";

enum class MessageIcon { Information, Warning, Question };

// The default button (the one Enter presses) is the first one, except in YesNoDefaultNo, a
// question whose Yes would replace something, and in YesNoCancelDefaultCancel, a choice between
// two changes where Cancel changes nothing.
enum class MessageButtons { Ok, YesNo, YesNoDefaultNo, YesNoCancelDefaultCancel };

enum class MessageAnswer { Ok, Yes, No, Cancel };

class MessageBoxApi {
  public:
    virtual ~MessageBoxApi() = default;

    // Shows a modal box and waits for the answer. Closing a Yes/No box without a button (which
    // the platforms normally prevent) answers No; closing a box with Cancel (Esc, its close box)
    // answers Cancel.
    virtual MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon,
                                      MessageButtons buttons, const std::u16string& title) = 0;
};

}  // namespace orvane
