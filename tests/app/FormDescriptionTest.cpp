// Each label names the box a screen reader should announce it with; both toolkits rely on it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/FormDescription.h"
#include "tests/app/ControlNamed.h"

namespace orvane {
namespace {

using test::ControlNamed;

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
        const ControlDescription* named = BoxNamedBy(c.form, ControlNamed(c.form, c.label));
        ASSERT_NE(named, nullptr) << c.label;
        EXPECT_EQ(named->name, c.box);
    }
    EXPECT_EQ(BoxNamedBy(frmMainDescription(), ControlNamed(frmMainDescription(), "cmdSave")),
              nullptr);
}

}  // namespace
}  // namespace orvane
