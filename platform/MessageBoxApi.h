// Modal message boxes: the only way the program tells the user anything.
#pragma once

#include <string>

namespace orvane {

// The title of every box that names none of its own.
inline constexpr char16_t kApplicationTitle[] = u"Orvane_Config";

enum class MessageIcon { Information, Warning, Question };

// YesNo boxes always have Yes as their default button.
enum class MessageButtons { Ok, YesNo };

enum class MessageAnswer { Ok, Yes, No };

class MessageBoxApi {
  public:
    virtual ~MessageBoxApi() = default;

    // Shows a modal box and waits for the answer. Closing a YesNo box without a button (which
    // the platforms normally prevent) answers No.
    virtual MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon,
                                      MessageButtons buttons, const std::u16string& title) = 0;
};

}  // namespace orvane
