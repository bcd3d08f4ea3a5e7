// What Enter, Esc, Space and Delete do in a window: one rule for every toolkit.
#pragma once

#include <string_view>

#include "app/FormDescription.h"
#include "app/Toolkit.h"

namespace orvane {

// A key pressed while `focused` had the keyboard focus, which that control did not take itself
// (a backend reports only those; typing into a box, Space on a button and arrows in the list stay
// the platform's). Enter presses the focused button or the banner, else the window's default
// button; Space presses the banner; Esc presses the window's cancel button. Whatever none of them
// takes goes to the handler's KeyPress.
void PressKey(FormHandler& handler, Form& form, const FormDescription& description,
              std::string_view focused, FormKey key);

}  // namespace orvane
