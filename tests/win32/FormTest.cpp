// The Win32 backend's form made in the test's own process, for what the program's windows cannot
// be driven to do from outside: the calls the windows' logic must never make, and the system
// menu, which Wine keeps in the process that owns the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/FormDescription.h"
#include "app/win32/ControlIds.h"
#include "app/win32/Win32Form.h"
#include "tests/support/ListTexts.h"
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

// One message (with one wParam, when given) sent to one window of this thread while it lives.
class SentMessages {
  public:
    SentMessages(HWND window, UINT message, std::optional<WPARAM> wParam = std::nullopt) {
        watched_ = window;
        message_ = message;
        wParam_ = wParam;
        count_ = 0;
        hook_ =
            SetWindowsHookExW(WH_CALLWNDPROC, &SentMessages::Seen, nullptr, GetCurrentThreadId());
    }
    ~SentMessages() { UnhookWindowsHookEx(hook_); }
    int Count() const { return count_; }

  private:
    static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
        const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent.hwnd == watched_ && sent.message == message_ &&
            (!wParam_ || sent.wParam == *wParam_)) {
            ++count_;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND watched_ = nullptr;
    static inline UINT message_ = 0;
    static inline std::optional<WPARAM> wParam_;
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
    const SentMessages toModify(modify, WM_ENABLE);
    SendMessageW(remove, BM_CLICK, 0, 0);

    EXPECT_EQ(handler.clicks, 1);
    EXPECT_EQ(toModify.Count(), 0) << "Modify was disabled and enabled again";
    EXPECT_TRUE(IsWindowEnabled(modify));
    EXPECT_FALSE(IsWindowEnabled(remove));
}

TEST_F(MainFormTest, AHandlersListIsDrawnOnceItReturnsWithTheSelectionInView) {
    HWND list = GetDlgItem(form->Handle(), ControlId("lst"));
    std::vector<std::u16string> logins;
    for (int i = 0; i < 500; ++i)
        logins.push_back(u"login" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    const test::ListTexts source(logins);
    const SentMessages redrawsOn(list, WM_SETREDRAW, TRUE);
    // As Delete does: the list shown again, then a row far down selected.
    int redrawsOnInHandler = -1;
    handler.onClick = [&](Form& f, std::string_view) {
        f.ListShow("lst", source);
        f.ListSelect("lst", 400);
        redrawsOnInHandler = redrawsOn.Count();
    };
    SendMessageW(GetDlgItem(form->Handle(), ControlId("cmdAdd")), BM_CLICK, 0, 0);

    EXPECT_EQ(redrawsOnInHandler, 0) << "drawn before the handler was done";
    EXPECT_EQ(redrawsOn.Count(), 1);
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 400);
    const auto top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    RECT client{};
    GetClientRect(list, &client);
    const auto rows = static_cast<int>(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_TRUE(top <= 400 && 400 < top + rows) << "top row " << top << ", " << rows << " shown";
    EXPECT_EQ(GetScrollPos(list, SB_VERT), top) << "the scroll bar was left where it was";
    // Outside a handler, drawn at once.
    form->ListShow("lst", source);
    EXPECT_EQ(redrawsOn.Count(), 2);
}

}  // namespace
}  // namespace orvane::win32
