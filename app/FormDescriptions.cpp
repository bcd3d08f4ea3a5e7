// The two windows' descriptions, and the rule on them that both toolkits follow.
#include "app/FormDescriptions.h"

namespace orvane {

// Both hand out the constexpr tables of FormDescriptions.h, whose controls keep fixed addresses,
// as BoxNamedBy's address match needs.
const FormDescription& frmMainDescription() { return forms::kMain; }
const FormDescription& frmLoginDescription() { return forms::kLogin; }

std::u16string VisibleCaption(std::u16string_view caption) {
    std::u16string shown;
    shown.reserve(caption.size());
    // "&Save" shows "Save" and "&&Save" shows "&Save"; a lone "&" at the end has nothing to stand
    // for and shows as itself.
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A marker stands for nothing; the character after it shows, even a second "&".
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        shown.push_back(caption[i]);
    }
    return shown;
}

// "&&" pairs are stepped over whole and the first other marker wins, so "&&A&b" gives 'B'; a
// trailing "&" gives 0.
char16_t AccessKey(std::u16string_view caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        const char16_t key = caption[i + 1];
        if (key != u'&') return key >= u'a' && key <= u'z' ? key - u'a' + u'A' : key;
        ++i;
    }
    return 0;
}

// Spaces are trimmed before the colon check, so "&Login: " gives "Login".
std::u16string BoxName(std::u16string_view labelCaption) {
    std::u16string name = VisibleCaption(labelCaption);
    while (!name.empty() && name.back() == u' ') name.pop_back();
    if (!name.empty() && name.back() == u':') name.pop_back();
    return name;
}

// Matched by address, so `label` must be an element of description.controls, not a copy; the last
// control has no successor and names nothing.
const ControlDescription* BoxNamedBy(const FormDescription& description,
                                     const ControlDescription& label) {
    using enum ControlKind;
    if (label.kind != Label) return nullptr;
    const auto controls = description.controls;
    for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
        if (&controls[i] != &label) continue;
        const ControlDescription& next = controls[i + 1];
        const bool box = next.kind == TextBox || next.kind == PasswordBox || next.kind == ListBox;
        return box ? &next : nullptr;
    }
    return nullptr;
}

}  // namespace orvane

namespace orvane {

// Any control that is not a box gets nullptr, since BoxNamedBy only ever returns boxes; txtpass
// gets Label2.
const ControlDescription* LabelOf(const FormDescription& description,
                                  const ControlDescription& box) {
    for (const ControlDescription& control : description.controls) {
        if (BoxNamedBy(description, control) == &box) return &control;
    }
    return nullptr;
}

std::u16string AccessibleName(const FormDescription& description,
                              const ControlDescription& control) {
    switch (control.kind) {
        case ControlKind::TextBox:
        case ControlKind::PasswordBox:
        case ControlKind::ListBox: {
            const ControlDescription* label = LabelOf(description, control);
            return label ? BoxName(label->caption) : std::u16string();
        }
        case ControlKind::Label:
        case ControlKind::PushButton:
        case ControlKind::PictureBox:
            break;
    }
    return VisibleCaption(control.caption);
}

// Only a labelled box gets a label here, so txtuser takes 'L' from "&Login:" while OK and Cancel,
// unmarked, give 0.
char16_t AccessKeyOf(const FormDescription& description, const ControlDescription& control) {
    const ControlDescription* label = LabelOf(description, control);
    return AccessKey(label ? label->caption : control.caption);
}

}  // namespace orvane
