// A described window's control by name, for tests that check the forms' data.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/FormDescription.h"

namespace orvane::test {

inline const ControlDescription& ControlNamed(const FormDescription& form, std::string_view name) {
    for (const ControlDescription& control : form.controls) {
        if (control.name == name) return control;
    }
    throw std::out_of_range(std::string(name));
}

}  // namespace orvane::test
