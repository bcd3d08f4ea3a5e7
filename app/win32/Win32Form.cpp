// A window and its controls made with the Win32 API from a FormDescription.
#include "app/win32/Win32Form.h"

#include <commctrl.h>
#include <imm.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/FormKeys.h"
#include "app/win32/ControlIds.h"
#include "app/win32/Win32Accessible.h"
#include "app/win32/Win32Dpi.h"
#include "app/win32/Win32ListBox.h"
#include "app/win32/Win32PictureBox.h"
#include "platform/windows/SystemLibrary.h"
#include "platform/windows/WideText.h"

namespace orvane::win32 {

namespace {

// The window's size, frame included.
PixelSize WindowSize(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

std::u16string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return FromWide(text);
}

struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
};

ControlClass ClassFor(ControlKind kind) {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    switch (kind) {
        case ControlKind::Label:
            // Its "&" marks the access key that moves to the box it names.
            return {L"STATIC", kChild | SS_LEFT, 0};
        case ControlKind::TextBox:
            return {L"EDIT", kChild | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::PasswordBox:
            return {L"EDIT", kChild | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD,
                    WS_EX_CLIENTEDGE};
        case ControlKind::ListBox:
            // Its keys for the window (Delete, typing to select) are taken before the list's own
            // handling, by ControlProc.
            // It holds no texts: Win32ListBox draws its rows from the list's source.
            return {L"LISTBOX",
                    kChild | WS_TABSTOP | WS_VSCROLL | Win32ListBox::kStyle | LBS_NOINTEGRALHEIGHT,
                    WS_EX_CLIENTEDGE};
        case ControlKind::PushButton:
            return {L"BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0};
        case ControlKind::PictureBox:
            // Drawn by DrawBanner (Win32PictureBox.h); a click reports STN_CLICKED. A link in
            // the keyboard order: its text is the name a reader gives it, never drawn.
            return {L"STATIC", kChild | WS_TABSTOP | SS_OWNERDRAW | SS_NOTIFY, 0};
    }
    return {L"STATIC", kChild, 0};
}

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExtendedStyle = 0;

PixelRect ScreenRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

UINT ContentExtentMessage() {
    static const UINT message = RegisterWindowMessageW(kContentExtentMessage);
    return message;
}

// A face in the style of `base`, at a size in points at `dpi`.
HFONT CreateFontAt(LOGFONTW base, double points, int dpi) {
    base.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72));
    base.lfWidth = 0;
    return CreateFontIndirectW(&base);
}

TextExtent MeasureText(HDC dc, HFONT font, std::u16string_view text) {
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                          static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    return {static_cast<double>(size.cx), static_cast<double>(size.cy)};
}

// The system's message font at the window's DPI, a little smaller where a caption needs it.
HFONT CreateFormFont(const FormDescription& description, int dpi) {
    const LOGFONTW system = MessageFontAt(dpi);
    const double preferred = std::abs(system.lfHeight) * 72.0 / dpi;
    // A push button's face loses its edge and the space of its focus frame on each side; a label
    // keeps room to spare before the control beside it.
    const double scale = static_cast<double>(dpi) / kBaseDpi;
    const CaptionMargins margins{8 * scale, 4 * scale, 2 * kCaptionSparePixels * scale, 0};
    HDC screen = GetDC(nullptr);
    // One face per size tried, not one per caption measured.
    HFONT trial = nullptr;
    double trialSize = 0;
    const double points =
        FittingFontSize(description, dpi, preferred, margins,
                        [&](std::u16string_view caption, double size) -> TextExtent {
                            if (!screen) return {};
                            if (!trial || trialSize != size) {
                                if (trial) DeleteObject(trial);
                                trial = CreateFontAt(system, size, dpi);
                                trialSize = size;
                            }
                            return trial ? MeasureText(screen, trial, caption) : TextExtent{};
                        });
    if (trial) DeleteObject(trial);
    if (screen) ReleaseDC(nullptr, screen);
    return points == preferred ? CreateFontIndirectW(&system) : CreateFontAt(system, points, dpi);
}

}  // namespace

bool Win32Form::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32Form::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFormClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

Win32Form::Win32Form(const FormDescription& description, FormHandler& handler, HWND owner,
                     const SharedLook& look)
    : description_(description), handler_(handler), look_(look) {
    // Made at the owner's scale and over it, so it opens on the owner's monitor; the main
    // window goes where the system places new windows.
    dpi_ = owner ? WindowDpi(owner) : SystemDpi();
    const PixelSize frame = OuterSize();
    PixelRect place{CW_USEDEFAULT, CW_USEDEFAULT, frame.width, frame.height};
    RECT ownerFrame{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (owner && GetWindowRect(owner, &ownerFrame) &&
        GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        place = CentredOver(ScreenRect(ownerFrame), frame, ScreenRect(monitor.rcWork));
    }
    const std::u16string caption(description.caption);
    CreateWindowExW(kFormExtendedStyle, kFormClassName, Wide(caption), kFormStyle, place.left,
                    place.top, place.width, place.height, owner, nullptr, look.instance, this);
    if (!window_) return;

    dpi_ = WindowDpi(window_);
    MakeFontAndIcons();
    // The controls are made in their places at this DPI, and the window is still hidden: only
    // its frame may need fitting to the client area.
    CreateControls();
    FitFrame(nullptr);
}

Win32Form::~Win32Form() {
    if (window_) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
    if (smallIcon_) DestroyIcon(smallIcon_);
    if (bigIcon_) DestroyIcon(bigIcon_);
}

void Win32Form::MakeFontAndIcons() {
    HFONT oldFont = font_;
    HICON oldSmall = smallIcon_;
    HICON oldBig = bigIcon_;
    font_ = CreateFormFont(description_, dpi_);
    if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const auto icon = [&](int width, int height) {
        return LoadProgramIcon(look_.instance, SystemMetricAt(width, dpi_),
                               SystemMetricAt(height, dpi_));
    };
    smallIcon_ = icon(SM_CXSMICON, SM_CYSMICON);
    bigIcon_ = icon(SM_CXICON, SM_CYICON);
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    for (const Control& control : controls_) {
        SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    for (Win32ListBox& list : lists_) list.FitRowHeight(font_);
    // The old ones go only once nothing uses them any more.
    if (oldFont && oldFont != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(oldFont);
    if (oldSmall) DestroyIcon(oldSmall);
    if (oldBig) DestroyIcon(oldBig);
}

PixelSize Win32Form::OuterSize() const {
    return FrameSize(ClientSize(description_, dpi_), kFormStyle, kFormExtendedStyle, dpi_);
}

void Win32Form::ApplyDpi(int dpi, const RECT* frame) {
    const bool changed = dpi != dpi_;
    dpi_ = dpi;
    if (changed) MakeFontAndIcons();
    FitFrame(frame);
    for (const Control& control : controls_) {
        const PixelRect rect = ControlRect(*control.description, dpi_);
        SetWindowPos(control.window, nullptr, rect.left, rect.top, rect.width, rect.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window_, nullptr, TRUE);
}

void Win32Form::FitFrame(const RECT* frame) {
    if (frame) {
        SetWindowPos(window_, nullptr, frame->left, frame->top, frame->right - frame->left,
                     frame->bottom - frame->top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (const PixelSize size = OuterSize(); WindowSize(window_) != size) {
        // A new window was made at this size already.
        SetWindowPos(window_, nullptr, 0, 0, size.width, size.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The client area is what the twips describe, whatever frame the system suggested.
    RECT client{};
    GetClientRect(window_, &client);
    const PixelSize want = ClientSize(description_, dpi_);
    if (client.right != want.width || client.bottom != want.height) {
        const PixelSize outer = WindowSize(window_);
        SetWindowPos(window_, nullptr, 0, 0, outer.width + want.width - client.right,
                     outer.height + want.height - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Win32Form::CreateControls() {
    for (const ControlDescription* control : CreationOrder(description_)) {
        const ControlClass kind = ClassFor(control->kind);
        DWORD style = kind.style;
        if (!control->enabled) style |= WS_DISABLED;
        if (control->name == description_.defaultButton) style |= BS_DEFPUSHBUTTON;
        const PixelRect rect = ControlRect(*control, dpi_);
        const std::u16string caption(control->caption);
        HWND child =
            CreateWindowExW(kind.extendedStyle, kind.className, Wide(caption), style, rect.left,
                            rect.top, rect.width, rect.height, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control->name))),
                            look_.instance, nullptr);
        if (!child) continue;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        if (control->kind == ControlKind::ListBox) {
            lists_.emplace_back(child);
            lists_.back().FitRowHeight(font_);
        }
        if (control->kind == ControlKind::TextBox || control->kind == ControlKind::PasswordBox) {
            SendMessageW(child, EM_SETLIMITTEXT, 0, 0);  // no length limit of its own
        }
        if (control->kind == ControlKind::PasswordBox) {
            // Common controls 6 would mask with a dot; the boxes show "*". No input method
            // composes text in them.
            SendMessageW(child, EM_SETPASSWORDCHAR, L'*', 0);
            // Only the account dialog has such boxes: the input method library is looked up
            // when it first opens, not at start.
            static const auto associateContext = SystemFunction<decltype(&::ImmAssociateContext)>(
                L"imm32.dll", "ImmAssociateContext");
            if (associateContext != nullptr) associateContext(child, nullptr);
        }
        // Labels need nothing: readers take a label's caption as its name. The others' messages
        // go through ControlProc first. Set in the window itself, not with SetWindowSubclass,
        // which keeps its list in a window property: under Wine every message to the control
        // then asked the Wine server for that property twice, some two hundred round trips for
        // one Delete.
        WNDPROC original = nullptr;
        if (control->kind != ControlKind::Label) {
            SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Form::ControlProc)));
        }
        controls_.push_back({control, child, original});
    }
}

LRESULT CALLBACK Win32Form::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(control, GWLP_USERDATA));
    const Control* entry = form ? form->FindControl(control) : nullptr;
    if (!entry || !entry->original) return DefWindowProcW(control, message, wParam, lParam);
    const WNDPROC original = entry->original;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        SetWindowLongPtrW(control, GWLP_USERDATA, 0);
    }
    const Handling handling(*form);
    LRESULT result = 0;
    if (form->HandleControlMessage(*entry, message, wParam, lParam, result)) return result;
    return CallWindowProcW(original, control, message, wParam, lParam);
}

AccessibleFacts Win32Form::FactsOf(const ControlDescription& control) const {
    AccessibleFacts facts;
    facts.name = Wide(AccessibleName(description_, control));
    facts.accessKey = static_cast<wchar_t>(AccessKeyOf(description_, control));
    switch (control.kind) {
        case ControlKind::PasswordBox:
            facts.addedState = STATE_SYSTEM_PROTECTED;
            facts.hidesValue = true;
            [[fallthrough]];
        case ControlKind::TextBox:
            facts.role = ROLE_SYSTEM_TEXT;
            break;
        case ControlKind::ListBox:
            facts.role = ROLE_SYSTEM_LIST;
            facts.isList = true;
            break;
        case ControlKind::PushButton:
            facts.role = ROLE_SYSTEM_PUSHBUTTON;
            if (control.name == description_.defaultButton) facts.addedState = STATE_SYSTEM_DEFAULT;
            break;
        case ControlKind::PictureBox:
            facts.role = ROLE_SYSTEM_LINK;
            facts.addedState = STATE_SYSTEM_LINKED;
            break;
        case ControlKind::Label:
            facts.role = ROLE_SYSTEM_STATICTEXT;
            break;
    }
    return facts;
}

bool Win32Form::HandleControlMessage(const Control& control, UINT message, WPARAM wParam,
                                     LPARAM lParam, LRESULT& result) noexcept {
    HWND window = control.window;
    const ControlDescription& description = *control.description;
    if (message == WM_GETOBJECT) {
        result = AnswerObjectRequest(window, FactsOf(description), wParam, lParam);
        return result != 0;
    }
    // A password goes to no other program or thread, whatever the system's edit control does.
    if (description.kind == ControlKind::PasswordBox &&
        (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) && InSendMessage()) {
        result = 0;
        return true;
    }
    if (description.kind == ControlKind::ListBox) {
        if (const Win32ListBox* list = ListOf(window);
            list && list->AnswerTextRequest(message, wParam, lParam, result)) {
            return true;
        }
    }
    if (finished_) return false;
    const std::string_view name = description.name;
    if (description.kind == ControlKind::PictureBox && message == WM_KEYDOWN &&
        wParam == VK_SPACE) {
        PressKey(handler_, *this, description_, name, FormKey::Space);
        return true;
    }
    if (description.kind != ControlKind::ListBox) return false;
    switch (message) {
        case WM_KEYDOWN:
            if (wParam != VK_DELETE) return false;
            PressKey(handler_, *this, description_, name, FormKey::Delete);
            return true;
        case WM_CHAR:
            // Letters select by typing, the same way in every list (ListTypeAhead.h); control
            // characters keep the list's own handling.
            if (wParam < L' ' || wParam == 0x7F) return false;
            handler_.ListTyped(*this, name, static_cast<char16_t>(wParam),
                               static_cast<std::int64_t>(static_cast<DWORD>(GetMessageTime())));
            return true;
        default:
            return false;
    }
}

const Win32Form::Control* Win32Form::FindControl(HWND window) const {
    for (const Control& control : controls_) {
        if (control.window == window) return &control;
    }
    return nullptr;
}

const Win32Form::Control* Win32Form::FindControl(std::string_view name) const {
    for (const Control& control : controls_) {
        if (control.description->name == name) return &control;
    }
    return nullptr;
}

HWND Win32Form::ControlWindow(std::string_view name) const {
    const Control* control = FindControl(name);
    return control ? control->window : nullptr;
}

HWND Win32Form::TextWindow(std::string_view name) const {
    const Control* control = FindControl(name);
    return control && HasText(control->description->kind) ? control->window : nullptr;
}

Win32ListBox* Win32Form::ListOf(HWND window) {
    for (Win32ListBox& list : lists_) {
        if (window && list.Window() == window) return &list;
    }
    return nullptr;
}

Win32ListBox* Win32Form::List(std::string_view name) {
    const Control* control = FindControl(name);
    return control && control->description->kind == ControlKind::ListBox ? ListOf(control->window)
                                                                         : nullptr;
}

HWND Win32Form::FirstTabStop() const {
    for (const Control& control : controls_) {
        const LONG_PTR style = GetWindowLongPtrW(control.window, GWL_STYLE);
        if ((style & WS_TABSTOP) && !(style & WS_DISABLED) && (style & WS_VISIBLE)) {
            return control.window;
        }
    }
    return nullptr;
}

void Win32Form::RestoreFocus() {
    HWND target = savedFocus_;
    if (!target || !IsWindow(target) || !IsWindowEnabled(target) || !IsWindowVisible(target)) {
        const ControlDescription* first = FirstFocus(description_);
        target = first ? ControlWindow(first->name) : nullptr;
        if (!target || !IsWindowEnabled(target)) target = FirstTabStop();
        // As in a dialog box, a text box that takes the first focus has its text selected.
        if (target && (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) {
            SendMessageW(target, EM_SETSEL, 0, -1);
        }
    }
    SetFocus(target ? target : window_);
}

void Win32Form::Show(int showCommand) {
    if (!window_) return;
    // As in a dialog box: access keys are underlined once the keyboard is used (Alt), not before.
    SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
}

void Win32Form::Finish() {
    if (finished_) return;
    finished_ = true;
    // Wakes the loop that runs this window, should it be waiting for a message.
    if (window_) PostMessageW(window_, WM_NULL, 0, 0);
}

void Win32Form::Close() { Finish(); }

std::u16string Win32Form::Text(std::string_view control) {
    HWND window = TextWindow(control);
    return window ? WindowText(window) : std::u16string{};
}

void Win32Form::SetText(std::string_view control, const std::u16string& text) {
    if (HWND window = TextWindow(control)) SetWindowTextW(window, Wide(text));
}

void Win32Form::SetEnabled(std::string_view control, bool enabled) {
    HWND window = ControlWindow(control);
    if (!window) return;
    // While a message is being handled, only noted, the last word for each control kept: every
    // refill empties the list's selection and selects again, which disabled the buttons and
    // enabled them again, each time repainted (about seventy of the hundred and twenty round
    // trips to the Wine server that a Delete made).
    const auto noted = std::find_if(pendingEnabled_.begin(), pendingEnabled_.end(),
                                    [window](const auto& state) { return state.first == window; });
    if (noted != pendingEnabled_.end()) {
        noted->second = enabled;
    } else {
        pendingEnabled_.emplace_back(window, enabled);
    }
    if (handling_ == 0) ApplyDeferredChanges();
}

void Win32Form::ApplyDeferredChanges() {
    for (Win32ListBox& box : lists_) box.ReleaseRedraw();
    std::vector<std::pair<HWND, bool>> pending;
    pending.swap(pendingEnabled_);
    for (const auto& [window, enabled] : pending) {
        if (!IsWindow(window) || (IsWindowEnabled(window) != FALSE) == enabled) continue;
        const bool hadFocus = GetFocus() == window;
        EnableWindow(window, enabled);
        // A disabled control keeps no focus: it goes on to the next control, as Tab would.
        if (!enabled && hadFocus) {
            HWND next = GetNextDlgTabItem(window_, window, FALSE);
            SetFocus(next && next != window ? next : window_);
        }
    }
}

void Win32Form::Focus(std::string_view control) {
    HWND window = ControlWindow(control);
    if (!window) return;
    // Kept for when the window is active again, should it not be now.
    savedFocus_ = window;
    if (GetActiveWindow() == window_) SetFocus(window);
}

int Win32Form::ListCount(std::string_view list) {
    const Win32ListBox* box = List(list);
    return box ? box->Count() : 0;
}

void Win32Form::ListClear(std::string_view list) {
    if (Win32ListBox* box = List(list)) box->Clear();
}

void Win32Form::ListShow(std::string_view list, const ListSource& source) {
    // While a message is being handled, the list is drawn once it is done: the handler goes on
    // to select a row, and each change of the scroll bar's range or place is a redraw that under
    // Wine takes several round trips to its server (about 8 ms on a quiet machine).
    if (Win32ListBox* box = List(list)) box->Show(source, handling_ > 0);
}

std::u16string Win32Form::ListItem(std::string_view list, int index) {
    const Win32ListBox* box = List(list);
    return box ? std::u16string(box->Item(index)) : std::u16string{};
}

int Win32Form::ListFind(std::string_view list, const std::u16string& text) {
    const Win32ListBox* box = List(list);
    return box ? box->Find(text) : -1;
}

int Win32Form::ListSelectedIndex(std::string_view list) {
    const Win32ListBox* box = List(list);
    return box ? box->SelectedRow() : -1;
}

void Win32Form::ListSelect(std::string_view list, int index) {
    if (Win32ListBox* box = List(list)) box->SelectRow(index);
}

void Win32Form::OnCommand(int id, HWND from, int code) {
    if (finished_) return;
    // Enter and Esc that no control took: the dialog manager sends IDOK and IDCANCEL, ids that
    // belong to no control here (ControlIds.h).
    if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED && !FindControl(from)) {
        const Control* focused = FindControl(GetFocus());
        PressKey(handler_, *this, description_,
                 focused ? focused->description->name : std::string_view{},
                 id == IDOK ? FormKey::Enter : FormKey::Escape);
        return;
    }
    for (const Control& control : controls_) {
        if (control.window != from || ControlId(control.description->name) != id) continue;
        const ControlKind kind = control.description->kind;
        const std::string_view name = control.description->name;
        // Enter on a focused button comes as its click (Enter on a focused default button), or as
        // IDOK above; either way PressKey's rule holds.
        const bool click = (kind == ControlKind::PushButton && code == BN_CLICKED) ||
                           (kind == ControlKind::PictureBox && code == STN_CLICKED) ||
                           (kind == ControlKind::ListBox && code == LBN_SELCHANGE);
        if (click) handler_.Click(*this, name);
        if (kind == ControlKind::ListBox && code == LBN_DBLCLK) handler_.DoubleClick(*this, name);
        return;
    }
}

LRESULT Win32Form::ContentExtent(int id) const {
    for (const Control& control : controls_) {
        if (ControlId(control.description->name) != id) continue;
        PixelSize size{};
        if (control.description->kind == ControlKind::PictureBox) {
            size = BannerDrawnSize(dpi_);
        } else {
            auto font = reinterpret_cast<HFONT>(SendMessageW(control.window, WM_GETFONT, 0, 0));
            HDC dc = GetDC(control.window);
            if (!dc) return 0;
            const TextExtent extent =
                MeasureText(dc, font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)),
                            VisibleCaption(control.description->caption));
            ReleaseDC(control.window, dc);
            size = {static_cast<int>(extent.width), static_cast<int>(extent.height)};
        }
        return MAKELRESULT(size.width, size.height);
    }
    return 0;
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form =
            static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    const Handling handling(*form);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT Win32Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == ContentExtentMessage() && message != 0) {
        return ContentExtent(static_cast<int>(wParam));
    }
    switch (message) {
        case WM_GETMINMAXINFO: {
            // The window keeps the size its twips give it, even on a screen too small for it.
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            const PixelSize frame = OuterSize();
            limits.ptMaxTrackSize.x =
                std::max(limits.ptMaxTrackSize.x, static_cast<LONG>(frame.width));
            limits.ptMaxTrackSize.y =
                std::max(limits.ptMaxTrackSize.y, static_cast<LONG>(frame.height));
            return 0;
        }

        case WM_DPICHANGED:
            // Moved to a monitor of another scale, or the scale changed: the system suggests
            // where the window goes, and it is laid out again from its twips.
            ApplyDpi(LOWORD(wParam) ? LOWORD(wParam) : dpi_, reinterpret_cast<const RECT*>(lParam));
            return 0;

        case WM_COMMAND:
            OnCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
            return 0;

        case WM_NEXTDLGCTL: {
            // The dialog manager moves the focus this way, as for a label's access key (to the
            // label, then on to its box); a plain window must carry it out itself.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
            if (target) SetFocus(target);
            return 0;
        }

        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.CtlType == ODT_LISTBOX) {
                if (const Win32ListBox* list = ListOf(item.hwndItem)) list->Draw(item);
                return TRUE;
            }
            if (item.CtlType != ODT_STATIC) break;
            DrawBanner(item, dpi_, look_.instance, look_.banner);
            return TRUE;
        }

        case WM_ACTIVATE:
            // Keyboard focus comes back to the control that had it, as in a dialog box.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(window_, focus)) savedFocus_ = focus;
            } else if (HIWORD(wParam) == 0) {
                RestoreFocus();
                return 0;
            }
            break;

        case WM_INITMENU:
            // The window has no menu bar: this is its system menu, about to open. A fixed
            // window's offers only Move and Close; trimmed here, not when the window is made,
            // where taking its copy of the menu cost the start a string of server requests.
            if (HMENU menu = GetSystemMenu(window_, FALSE)) {
                for (const int command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) {
                    DeleteMenu(menu, static_cast<UINT>(command), MF_BYCOMMAND);
                }
            }
            break;

        case WM_SYSCOMMAND:
            // The close box, the system menu's Close and Alt+F4 come this way; the default
            // handling turns them into the WM_CLOSE below, sent before it returns.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                userClose_ = true;
                const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
                userClose_ = false;
                return result;
            }
            break;

        case WM_CLOSE: {
            // Any other WM_CLOSE comes from elsewhere: another program, Task Manager, taskkill.
            // Taken at once, so that one arriving while the handler's question is open is not
            // mistaken for the user's.
            const CloseReason reason = userClose_ ? CloseReason::UserCommand : CloseReason::Other;
            userClose_ = false;
            if (!finished_ && handler_.QueryClose(*this, reason)) Finish();
            return 0;
        }

        case WM_QUERYENDSESSION:
            return finished_ || handler_.QueryClose(*this, CloseReason::SessionEnding) ? TRUE
                                                                                       : FALSE;

        case WM_ENDSESSION:
            if (wParam && onSessionEnd) onSessionEnd();
            return 0;

        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace orvane::win32
