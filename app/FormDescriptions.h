// The controls of the main window and of the account dialog, as constants: a backend's own table
// of the controls (the Win32 child-window ids) is checked against them when it compiles.
#pragma once

#include <array>

#include "app/FormDescription.h"

namespace orvane::forms {

using enum ControlKind;

inline constexpr std::array kMainControls{
    // The banner leads the keyboard order as it leads the window; the list still takes the
    // first focus (FirstFocus).
    ControlDescription{"Picture1", PictureBox, u"Orvane website", 120, 0, 3855, 1335, 0, true},
    ControlDescription{"Label1", Label, u"&Following accounts are stored:", 120, 1560, 2775, 375, 1,
                       true},
    ControlDescription{"lst", ListBox, u"", 120, 1920, 2775, 2985, 2, true},
    ControlDescription{"cmdSave", PushButton, u"&Save", 3000, 1920, 975, 375, 6, true},
    ControlDescription{"cmdCancel", PushButton, u"&Cancel", 3000, 2400, 975, 375, 7, true},
    ControlDescription{"Command1", PushButton, u"&USB Export", 3000, 4560, 975, 375, 8, true},
    ControlDescription{"cmdAdd", PushButton, u"&Add", 120, 5040, 855, 375, 3, true},
    ControlDescription{"cmdModify", PushButton, u"&Modify", 1080, 5040, 855, 375, 4, false},
    ControlDescription{"cmdDelete", PushButton, u"&Delete", 2040, 5040, 855, 375, 5, false},
};

inline constexpr std::array kLoginControls{
    ControlDescription{"Label1", Label, u"&Login:", 120, 120, 975, 255, 0, true},
    // The boxes stand far enough right that "Retype Password:" keeps room to spare before them.
    ControlDescription{"txtuser", TextBox, u"", 1530, 120, 1725, 285, 1, true},
    ControlDescription{"Label2", Label, u"&Password:", 120, 480, 975, 255, 2, true},
    ControlDescription{"txtpass", PasswordBox, u"", 1530, 480, 1725, 285, 3, true},
    ControlDescription{"Label3", Label, u"&Retype Password:", 120, 840, 1575, 255, 4, true},
    ControlDescription{"txtpass2", PasswordBox, u"", 1530, 840, 1725, 285, 5, true},
    ControlDescription{"Command1", PushButton, u"Cancel", 3480, 120, 1335, 375, 6, true},
    ControlDescription{"Command2", PushButton, u"OK", 3480, 720, 1335, 375, 7, true},
};

inline constexpr FormDescription kMain{"frmMain", u"Orvane - Autologins", 4095, 5580,
                                       kMainControls};
// OK and Cancel are the dialog's Enter and Esc, as in the platform's own dialogs, and carry no
// access key of their own.
inline constexpr FormDescription kLogin{
    "frmLogin", u"Orvane - Add/Modify Account", 4965, 1245, kLoginControls, "Command2", "Command1"};

}  // namespace orvane::forms
