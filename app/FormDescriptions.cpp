// The two windows' descriptions, and the rule on them that both toolkits follow.
#include "app/FormDescriptions.h"

namespace orvane {

const FormDescription& frmMainDescription() { return forms::kMain; }
const FormDescription& frmLoginDescription() { return forms::kLogin; }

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
