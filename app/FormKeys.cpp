// What Enter, Esc, Space and Delete do in a window.
#include "app/FormKeys.h"

namespace orvane {

namespace {

// The first control with that name, or nullptr, as for an empty focus name.
const ControlDescription* Named(const FormDescription& description, std::string_view name) {
    for (const ControlDescription& control : description.controls) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

}  // namespace

void PressKey(FormHandler& handler, Form& form, const FormDescription& description,
              std::string_view focused, FormKey key) {
    const ControlDescription* control = Named(description, focused);
    // An unknown focus counts as a label, so only the window's default and cancel buttons can
    // answer it.
    const ControlKind kind = control ? control->kind : ControlKind::Label;
    const bool pressable = kind == ControlKind::PushButton || kind == ControlKind::PictureBox;
    // A focused button or banner takes Enter ahead of the default button.
    if (key == FormKey::Enter && pressable) return handler.Click(form, control->name);
    if (key == FormKey::Space && kind == ControlKind::PictureBox) {
        return handler.Click(form, control->name);
    }
    if (key == FormKey::Enter && !description.defaultButton.empty()) {
        return handler.Click(form, description.defaultButton);
    }
    if (key == FormKey::Escape && !description.cancelButton.empty()) {
        return handler.Click(form, description.cancelButton);
    }
    // Space on a push button, Delete, and Enter or Esc where the window names no such button end
    // here.
    handler.KeyPress(form, control ? control->name : std::string_view{}, key);
}

}  // namespace orvane
