// Each control as a screen reader sees it: the system's own accessible object for the control,
// with the name, role, access key and state the forms' data give it, so that readers need not
// guess them from the windows around it (and a box is named by its label on every system).
#pragma once

#include <windows.h>

#include <string>

namespace orvane::win32 {

struct AccessibleFacts {
    std::wstring name;
    long role = 0;            // ROLE_SYSTEM_*
    wchar_t accessKey = 0;    // 0 for none
    long addedState = 0;      // STATE_SYSTEM_* on top of the system's (protected, default, linked)
    bool hidesValue = false;  // a password box: its text is given to no reader
    bool isList = false;      // a list box: its items are its children, each named by its text
};

// The answer to a WM_GETOBJECT that `control` received; 0 when it is not for its client object or
// the accessibility library cannot be loaded (the system then answers as for any control). The
// library is loaded with the first request, so a start without a reader never loads it. A link's
// default action posts STN_CLICKED to its parent, as a click does.
LRESULT AnswerObjectRequest(HWND control, const AccessibleFacts& facts, WPARAM wParam,
                            LPARAM lParam);

}  // namespace orvane::win32
