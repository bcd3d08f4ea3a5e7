// Each label names the box a screen reader should announce it with; both toolkits rely on it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/FormDescription.h"

namespace orvane {
namespace {

const ControlDescription& Find(const FormDescription& form, std::string_view name) {
    for (const ControlDescription& control : form.controls) {
        if (control.name == name) return control;
    }
    throw std::out_of_range(std::string(name));
}

TEST(FormDescriptionTest, EachLabelNamesTheBoxBesideIt) {
    struct Case {
        const FormDescription& form;
        std::string_view label, box;
    };
    const Case cases[] = {
        {frmMainDescription(), "Label1", "lst"},
        {frmLoginDescription(), "Label1", "txtuser"},
        {frmLoginDescription(), "Label2", "txtpass"},
        {frmLoginDescription(), "Label3", "txtpass2"},
    };
    for (const Case& c : cases) {
        const ControlDescription* named = BoxNamedBy(c.form, Find(c.form, c.label));
        ASSERT_NE(named, nullptr) << c.label;
        EXPECT_EQ(named->name, c.box);
    }
    EXPECT_EQ(BoxNamedBy(frmMainDescription(), Find(frmMainDescription(), "cmdSave")), nullptr);
}

}  // namespace
}  // namespace orvane
