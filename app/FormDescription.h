// A window described as data: its caption, client size and controls, as each toolkit draws it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane {

// 1440 twips to the inch: 15 to a pixel at 96 dots per inch.
inline constexpr int kTwipsPerInch = 1440;

enum class ControlKind {
    Label,
    TextBox,
    PasswordBox,  // a text box that shows "*" for every character and has no input method
    ListBox,      // sorted, single selection
    PushButton,
    PictureBox,  // shows the banner, reports clicks
};

// Whether a control of this kind has a text that Form::Text and Form::SetText reach: a label's
// caption, what a box holds, a push button's caption.
constexpr bool HasText(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::TextBox ||
           kind == ControlKind::PasswordBox || kind == ControlKind::PushButton;
}

struct ControlDescription {
    std::string_view name;
    ControlKind kind;
    std::u16string_view caption;
    // Twips, measured from the top-left corner of the client area.
    int left, top, width, height;
    // Keyboard order; labels take no focus but keep their place, just before the box they name.
    int tabIndex;
    bool enabled;
};

// Every window has a fixed border, a close box, no minimise or maximise box and the 16 x 16
// program icon; no button is a default or cancel button.
struct FormDescription {
    std::string_view name;
    std::u16string_view caption;
    int clientWidth, clientHeight;  // twips
    std::span<const ControlDescription> controls;
};

// The two windows.
const FormDescription& frmMainDescription();
const FormDescription& frmLoginDescription();

// The box a label names for screen readers: the control right after it in the description, when
// that is a text box or a list; nullptr for any other control.
const ControlDescription* BoxNamedBy(const FormDescription& description,
                                     const ControlDescription& label);

}  // namespace orvane
