// The Win32 backend's form made in the test's own process, for what the program's windows cannot
// be driven to do from outside: the calls the windows' logic must never make.
#include <gtest/gtest.h>

#include "app/FormDescription.h"
#include "app/win32/Win32Form.h"
#include "tests/support/MistakenFormCalls.h"

namespace orvane::win32 {
namespace {

class NoHandler : public FormHandler {
  public:
    void Load(Form&) override {}
    void Click(Form&, std::string_view) override { ++clicks; }
    bool QueryClose(Form&, CloseReason) override { return true; }

    int clicks = 0;
};

TEST(Win32Form, CallsNamingNoControlOrOneOfAnotherKindAreIgnored) {
    SharedLook look;
    look.instance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(Win32Form::RegisterWindowClass(look.instance));
    NoHandler handler;
    Win32Form form(frmMainDescription(), handler, nullptr, look);
    ASSERT_NE(form.Handle(), nullptr);

    test::ExpectMistakenCallsIgnored(form);
    EXPECT_EQ(handler.clicks, 0);
}

}  // namespace
}  // namespace orvane::win32
