// Fixed child-window ids of the controls, so that tools and tests find them the same way in
// every build.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "app/FormDescriptions.h"

namespace orvane::win32 {

// Ids stay clear of IDOK (1) and IDCANCEL (2): the dialog manager sends those for Enter and Esc
// that no control took, and the window hands them to PressKey. Names repeated in both windows
// keep one id.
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

// The table is checked against the forms' data when the program compiles.
namespace control_ids_check {

constexpr bool HasControl(const FormDescription& form, std::string_view name) {
    return std::ranges::any_of(
        form.controls, [name](const ControlDescription& control) { return control.name == name; });
}

constexpr bool EveryControlHasAnId(const FormDescription& form) {
    return std::ranges::all_of(form.controls, [](const ControlDescription& control) {
        return ControlId(control.name) != 0;
    });
}

constexpr bool EveryIdNamesAControl() {
    return std::ranges::all_of(kControlIds, [](const auto& entry) {
        return HasControl(forms::kMain, entry.first) || HasControl(forms::kLogin, entry.first);
    });
}

constexpr bool EachNameAndIdOnceClearOfOkAndCancel() {
    for (std::size_t i = 0; i < kControlIds.size(); ++i) {
        if (kControlIds[i].second <= 2) return false;
        for (std::size_t j = i + 1; j < kControlIds.size(); ++j) {
            if (kControlIds[i].first == kControlIds[j].first) return false;
            if (kControlIds[i].second == kControlIds[j].second) return false;
        }
    }
    return true;
}

static_assert(EveryControlHasAnId(forms::kMain) && EveryControlHasAnId(forms::kLogin),
              "every control of the two forms needs an id in kControlIds");
static_assert(EveryIdNamesAControl(), "every name in kControlIds must be a control of a form");
static_assert(EachNameAndIdOnceClearOfOkAndCancel(),
              "kControlIds holds each name and each id once, and no id of 1 or 2");

}  // namespace control_ids_check

}  // namespace orvane::win32
