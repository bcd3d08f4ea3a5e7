// Fixed child-window ids of the controls, so that tools and tests find them the same way in
// every build.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace orvane::win32 {

// Ids stay clear of IDOK (1) and IDCANCEL (2): the dialog manager sends those for Enter and
// Esc, and neither key may press a button here. Names repeated in both windows keep one id.
inline constexpr std::array<std::pair<std::string_view, int>, 15> kControlIds{{
    {"Picture1", 101},
    {"Label1", 102},
    {"lst", 103},
    {"cmdSave", 104},
    {"cmdCancel", 105},
    {"Command1", 106},
    {"cmdAdd", 107},
    {"cmdModify", 108},
    {"cmdDelete", 109},
    {"txtuser", 110},
    {"Label2", 111},
    {"txtpass", 112},
    {"Label3", 113},
    {"txtpass2", 114},
    {"Command2", 115},
}};

// The id of a control by name; 0 for a name that has none.
constexpr int ControlId(std::string_view name) {
    for (const auto& [controlName, id] : kControlIds) {
        if (controlName == name) return id;
    }
    return 0;
}

}  // namespace orvane::win32
