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
    PictureBox,  // shows the banner; a link to the maker's page, opened by a click, Enter or Space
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
    // What the control shows. An "&" marks the next character as its access key (Alt with that
    // key presses a button, or moves to the box a label names); "&&" shows one ampersand. A
    // picture box shows none: its caption is the name a screen reader gives the link.
    std::u16string_view caption;
    // Twips, measured from the top-left corner of the client area.
    int left, top, width, height;
    // Keyboard order, which follows the visual order: top to bottom, a column at a time from the
    // left. Labels take no focus but keep their place, just before the box they name.
    int tabIndex;
    bool enabled;
};

// Every window has a fixed border, a close box, no minimise or maximise box and the 16 x 16
// program icon.
struct FormDescription {
    std::string_view name;
    std::u16string_view caption;
    int clientWidth, clientHeight;  // twips
    std::span<const ControlDescription> controls;
    // The buttons that Enter and Esc press wherever the focus is (FormKeys.h); empty for none.
    std::string_view defaultButton = {};
    std::string_view cancelButton = {};
};

// The two windows.
const FormDescription& frmMainDescription();
const FormDescription& frmLoginDescription();

// A caption as it shows: without its access-key marker, "&&" as one ampersand.
std::u16string VisibleCaption(std::u16string_view caption);

// The access key a caption marks, upper-cased where it is a letter of ASCII; 0 for none.
char16_t AccessKey(std::u16string_view caption);

// The name a screen reader gives the box a label names: the label as it shows, without the colon
// that ends it.
std::u16string BoxName(std::u16string_view labelCaption);

// The box a label names for screen readers: the control right after it in the description, when
// that is a text box or a list; nullptr for any other control.
const ControlDescription* BoxNamedBy(const FormDescription& description,
                                     const ControlDescription& label);

// The label that names a box (the one BoxNamedBy gives it); nullptr for none.
const ControlDescription* LabelOf(const FormDescription& description,
                                  const ControlDescription& box);

// What a screen reader calls a control: a button or label by its caption as it shows, the banner
// by its caption, a box by the label that names it (BoxName); empty for a box no label names.
std::u16string AccessibleName(const FormDescription& description,
                              const ControlDescription& control);

// The access key that reaches a control: its own caption's, or for a box its label's; 0 for none.
char16_t AccessKeyOf(const FormDescription& description, const ControlDescription& control);

}  // namespace orvane
