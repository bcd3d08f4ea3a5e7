// The Win32 backend's form made in the test's own process, for what the program's windows cannot
// be driven to do from outside: the calls the windows' logic must never make, and the system
// menu, which Wine keeps in the process that owns the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/FormDescription.h"
#include "app/win32/ControlIds.h"
#include "app/win32/Win32Form.h"
#include "tests/support/MistakenFormCalls.h"

namespace orvane::win32 {
namespace {

class NoHandler : public FormHandler {
  public:
    void Load(Form&) override {}
    void Click(Form& form, std::string_view control) override {
        ++clicks;
        if (onClick) onClick(form, control);
    }
    bool QueryClose(Form&, CloseReason) override { return true; }

    int clicks = 0;
    std::function<void(Form&, std::string_view)> onClick;
};

// The main window, made hidden in this process.
class MainFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        look.instance = GetModuleHandleW(nullptr);
        ASSERT_TRUE(Win32Form::RegisterWindowClass(look.instance));
        form.emplace(frmMainDescription(), handler, nullptr, look);
        ASSERT_NE(form->Handle(), nullptr);
    }

    SharedLook look;
    NoHandler handler;
    std::optional<Win32Form> form;
};

TEST_F(MainFormTest, CallsNamingNoControlOrOneOfAnotherKindAreIgnored) {
    test::ExpectMistakenCallsIgnored(*form);
    EXPECT_EQ(handler.clicks, 0);
}

TEST_F(MainFormTest, SystemMenuOffersOnlyMoveAndCloseWhenItOpens) {
    HMENU menu = GetSystemMenu(form->Handle(), FALSE);
    ASSERT_NE(menu, nullptr);
    const auto commands = [menu] {
        std::vector<UINT> ids;
        for (int item = 0; item < GetMenuItemCount(menu); ++item) {
            ids.push_back(GetMenuItemID(menu, item));
        }
        return ids;
    };
    const auto has = [](const std::vector<UINT>& ids, UINT id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    ASSERT_TRUE(has(commands(), SC_SIZE)) << "the system's own menu, until it opens";
    // What the system sends the window just before it opens its system menu.
    SendMessageW(form->Handle(), WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    const std::vector<UINT> shown = commands();
    EXPECT_TRUE(has(shown, SC_MOVE));
    EXPECT_TRUE(has(shown, SC_CLOSE));
    for (const UINT gone :
         {UINT{SC_SIZE}, UINT{SC_MINIMIZE}, UINT{SC_MAXIMIZE}, UINT{SC_RESTORE}}) {
        EXPECT_FALSE(has(shown, gone)) << gone;
    }
}

// WM_ENABLE messages sent to one window of this thread while it lives.
class EnableMessages {
  public:
    explicit EnableMessages(HWND window) {
        watched_ = window;
        count_ = 0;
        hook_ =
            SetWindowsHookExW(WH_CALLWNDPROC, &EnableMessages::Seen, nullptr, GetCurrentThreadId());
    }
    ~EnableMessages() { UnhookWindowsHookEx(hook_); }
    int Count() const { return count_; }

  private:
    static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
        const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent.hwnd == watched_ && sent.message == WM_ENABLE) ++count_;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND watched_ = nullptr;
    static inline int count_ = 0;
    HHOOK hook_ = nullptr;
};

TEST_F(MainFormTest, AHandlersEnabledStatesTakeEffectOnceItReturns) {
    HWND modify = GetDlgItem(form->Handle(), ControlId("cmdModify"));
    HWND remove = GetDlgItem(form->Handle(), ControlId("cmdDelete"));
    // Outside a handler a state takes effect at once.
    form->SetEnabled("cmdModify", true);
    form->SetEnabled("cmdDelete", true);
    ASSERT_TRUE(IsWindowEnabled(modify) && IsWindowEnabled(remove));
    // As a refill does: the selection emptied, the buttons follow it, then selected again.
    handler.onClick = [](Form& f, std::string_view) {
        f.SetEnabled("cmdModify", false);
        f.SetEnabled("cmdDelete", false);
        f.SetEnabled("cmdModify", true);
    };
    SetFocus(remove);
    const EnableMessages toModify(modify);
    SendMessageW(remove, BM_CLICK, 0, 0);

    EXPECT_EQ(handler.clicks, 1);
    EXPECT_EQ(toModify.Count(), 0) << "Modify was disabled and enabled again";
    EXPECT_TRUE(IsWindowEnabled(modify));
    EXPECT_FALSE(IsWindowEnabled(remove));
}

}  // namespace
}  // namespace orvane::win32
