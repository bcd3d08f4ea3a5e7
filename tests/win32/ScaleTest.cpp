// Orvane_Config.exe at a display scale: started in a Wine prefix whose system DPI is
// ORVANE_WINE_DPI, both windows must be laid out from their twips at that DPI with every caption
// fitting its control with room to spare and the banner covering its box, and again after a
// change of scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/FormDescription.h"
#include "tests/support/CaptionSpare.h"
#include "tests/win32/ProgramDriver.h"

namespace orvane::testing {
namespace {

int ExpectedDpi() {
    const char* value = std::getenv("ORVANE_WINE_DPI");
    return value ? std::atoi(value) : 96;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

int At(int twips, int dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

RECT RectIn(HWND form, HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&box), 2);
    return box;
}

test::Box ToBox(const RECT& rect) {
    return {static_cast<double>(rect.left), static_cast<double>(rect.top),
            static_cast<double>(rect.right), static_cast<double>(rect.bottom)};
}

// What a control shows, measured inside the program in the control's own font.
SIZE ContentExtent(HWND form, std::string_view control) {
    static const UINT message = RegisterWindowMessageW(L"OrvaneConfig.ContentExtent");
    DWORD_PTR result = 0;
    SendMessageTimeoutW(form, message, static_cast<WPARAM>(GetDlgCtrlID(Control(form, control))), 0,
                        SMTO_NORMAL, 30000, &result);
    return {LOWORD(result), HIWORD(result)};
}

// Where the control draws its caption across its width, from its own style.
test::CaptionAlignment AlignmentOf(HWND control, ControlKind kind) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    if (kind == ControlKind::PushButton) {
        const DWORD across = style & (BS_LEFT | BS_RIGHT);
        if (across == BS_LEFT) return test::CaptionAlignment::Left;
        if (across == BS_RIGHT) return test::CaptionAlignment::Right;
        return test::CaptionAlignment::Centre;
    }
    switch (style & SS_TYPEMASK) {
        case SS_CENTER:
            return test::CaptionAlignment::Centre;
        case SS_RIGHT:
            return test::CaptionAlignment::Right;
        default:
            return test::CaptionAlignment::Left;
    }
}

// A caption, measured in the font the program draws it in, has two pixels to spare at 100% on
// each side of it in the part of its control that no other control covers; a button's caption
// has them inside the raised edge the button draws, two pixels a side at 100%.
void ExpectCaptionRoom(HWND form, const FormDescription& description,
                       const ControlDescription& control, int dpi) {
    HWND window = Control(form, control.name);
    const RECT box = RectIn(form, window);
    const SIZE shown = ContentExtent(form, control.name);
    const bool button = control.kind == ControlKind::PushButton;
    const test::CaptionAlignment alignment = AlignmentOf(window, control.kind);

    double textLeft = box.left;
    if (alignment == test::CaptionAlignment::Centre) {
        textLeft = box.left + (box.right - box.left - shown.cx) / 2.0;
    } else if (alignment == test::CaptionAlignment::Right) {
        textLeft = box.right - shown.cx;
    }
    // A label writes from its top, a button in the middle of its height.
    const double textTop = button ? box.top + (box.bottom - box.top - shown.cy) / 2.0 : box.top;
    std::vector<test::Box> others;
    for (const ControlDescription& other : description.controls) {
        if (&other == &control) continue;
        others.push_back(ToBox(RectIn(form, Control(form, other.name))));
    }
    const test::Spare room = test::SpareBeside(ToBox(box), textTop, textTop + shown.cy, textLeft,
                                               textLeft + shown.cx, others);
    const double scale = dpi / 96.0;
    const double spare = 2 * scale + (button ? 2 * scale : 0);
    EXPECT_TRUE(test::HasRoomToSpare(room, alignment, spare))
        << "caption " << shown.cx << " px wide in a control " << box.right - box.left
        << " px wide leaves " << room.left << " px at its left and " << room.right
        << " px at its right; " << spare << " px a side wanted";
    EXPECT_LE(shown.cy, box.bottom - box.top) << "caption height";
    EXPECT_GE(shown.cy, MulDiv(8, dpi, 96)) << "a caption still readable";
}

void ExpectLaidOutAt(HWND form, const FormDescription& description, int dpi) {
    SCOPED_TRACE(std::string(description.name) + " at " + std::to_string(dpi) + " DPI");
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_NEAR(client.right, At(description.clientWidth, dpi), 1);
    EXPECT_NEAR(client.bottom, At(description.clientHeight, dpi), 1);

    for (const ControlDescription& control : description.controls) {
        SCOPED_TRACE(std::string(control.name));
        HWND window = Control(form, control.name);
        ASSERT_NE(window, nullptr);
        const RECT box = RectIn(form, window);
        EXPECT_NEAR(box.left, At(control.left, dpi), 1);
        EXPECT_NEAR(box.top, At(control.top, dpi), 1);
        EXPECT_NEAR(box.right, At(control.left + control.width, dpi), 1);
        EXPECT_NEAR(box.bottom, At(control.top + control.height, dpi), 1);

        const SIZE shown = ContentExtent(form, control.name);
        if (control.kind == ControlKind::PictureBox) {
            EXPECT_GE(shown.cx, box.right - box.left) << "the banner covers its box";
            EXPECT_GE(shown.cy, box.bottom - box.top) << "the banner covers its box";
            continue;
        }
        if (control.caption.empty()) continue;
        ExpectCaptionRoom(form, description, control, dpi);
    }
}

// WM_DPICHANGED with a suggested frame, which must live in the program's own memory.
void SendDpiChanged(ProgramDriver& program, HWND form, int dpi, const RECT& suggested) {
    void* remote = VirtualAllocEx(program.Process(), nullptr, sizeof suggested,
                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(
        WriteProcessMemory(program.Process(), remote, &suggested, sizeof suggested, nullptr));
    DWORD_PTR ignored = 0;
    const auto wParam = static_cast<WPARAM>(MAKELONG(dpi, dpi));
    EXPECT_NE(SendMessageTimeoutW(form, WM_DPICHANGED, wParam, reinterpret_cast<LPARAM>(remote),
                                  SMTO_NORMAL, 30000, &ignored),
              0);
    VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
}

// The frame moved a little and scaled, as Windows suggests it when a window changes monitor.
RECT Suggested(HWND form, int from, int to) {
    RECT frame{};
    GetWindowRect(form, &frame);
    return {frame.left + 20, frame.top + 10,
            frame.left + 20 + MulDiv(frame.right - frame.left, to, from),
            frame.top + 10 + MulDiv(frame.bottom - frame.top, to, from)};
}

class ScaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ScreenDpi(), ExpectedDpi()) << "the prefix was not set to its DPI";
        settings::Reset();
        settings::WriteAccounts({{u"anna.lindqvist", u"a1"}});
        ASSERT_TRUE(program.Start());
        main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        if (main && IsWindow(main)) {
            Click(main, "cmdCancel");
            program.WaitForExit();
        }
        settings::Reset();
    }

    HWND OpenDialog() {
        Click(main, "cmdAdd");
        return program.WaitForDialog();
    }
    void CloseDialog(HWND dialog) {
        Click(dialog, "Command1");
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    }

    ProgramDriver program;
    HWND main = nullptr;
};

TEST_F(ScaleTest, BothWindowsTakeTheirTwipsAtTheSystemDpiAndEveryCaptionFits) {
    const int dpi = ExpectedDpi();
    ExpectLaidOutAt(main, frmMainDescription(), dpi);
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ExpectLaidOutAt(dialog, frmLoginDescription(), dpi);
    CloseDialog(dialog);
}

TEST_F(ScaleTest, AChangeOfScaleLaysBothWindowsOutAgain) {
    const int from = ExpectedDpi();
    const int to = from == 192 ? 96 : 192;
    const RECT frame = Suggested(main, from, to);
    SendDpiChanged(program, main, to, frame);
    ExpectLaidOutAt(main, frmMainDescription(), to);
    RECT now{};
    GetWindowRect(main, &now);
    EXPECT_EQ(now.left, frame.left) << "the suggested frame is taken";
    EXPECT_EQ(now.top, frame.top);

    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // A scale neither window had before.
    const int dialogDpi = from == 144 ? 120 : 144;
    SendDpiChanged(program, dialog, dialogDpi, Suggested(dialog, from, dialogDpi));
    ExpectLaidOutAt(dialog, frmLoginDescription(), dialogDpi);
    CloseDialog(dialog);
}

TEST_F(ScaleTest, AnotherProgramLearnsNothingOfWhatWasTyped) {
    HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    for (const char* box : {"txtuser", "txtpass", "txtpass2"}) {
        Type(dialog, box, L"a rather long secret of many letters");
        EXPECT_EQ(ContentExtent(dialog, box).cx, 0) << box;
    }
    CloseDialog(dialog);
}

}  // namespace
}  // namespace orvane::testing
