// The list box.
#include "app/win32/Win32ListBox.h"

#include <algorithm>
#include <cstring>

#include "app/win32/Win32ListOrder.h"

namespace orvane::win32 {

// Once the source is forgotten, Item returns empty text, Find returns -1 and AnswerTextRequest
// answers LB_ERR, and a count of zero leaves the control no row to ask to be drawn.
void Win32ListBox::Clear() {
    source_ = nullptr;
    order_.Clear();
    SendMessageW(window_, LB_SETCOUNT, 0, 0);
}

void Win32ListBox::Show(const ListSource& source, bool holdRedraw) {
    // The locale comes from the control itself, so the order matches what a sorted list box with
    // this control's locale would give.
    const auto locale = static_cast<LCID>(SendMessageW(window_, LB_GETLOCALE, 0, 0));
    // The comparison maps CompareStringW's CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN (1, 2,
    // 3) to -1, 0 and 1.
    const std::vector<std::size_t>& rows = order_.Update(
        source, [locale](const ListSource& all) { return SortedForList(locale, all); },
        [locale](std::u16string_view a, std::u16string_view b) {
            return CompareStringW(
                       locale, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a.data()),
                       static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.data()),
                       static_cast<int>(b.size())) -
                   CSTR_EQUAL;
        });
    // Only a pointer is kept: the source must stay alive until the next Show or Clear, because
    // Item, Find, Draw and AnswerTextRequest read it.
    source_ = &source;
    // The count alone: the control holds no item of its own, so this costs the same for any.
    SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    // The selection is dropped before the count changes, because after the new sort an old row
    // number may show a different entry.
    SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(window_, LB_SETCOUNT, rows.size(), 0);
    SendMessageW(window_, LB_SETTOPINDEX, 0, 0);
    // This is set even when the redraw is released at once, so that ReleaseRedraw's guard passes
    // and undoes the WM_SETREDRAW FALSE above.
    redrawHeld_ = true;
    if (!holdRedraw) ReleaseRedraw();
}

void Win32ListBox::ReleaseRedraw() {
    // Repeated calls, or calls without a held Show, send nothing.
    if (!redrawHeld_) return;
    redrawHeld_ = false;
    SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
    // WM_SETREDRAW TRUE does not repaint on its own, so the whole control is invalidated and
    // erased.
    InvalidateRect(window_, nullptr, TRUE);
}

int Win32ListBox::Count() const {
    const LRESULT count = SendMessageW(window_, LB_GETCOUNT, 0, 0);
    return count == LB_ERR ? 0 : static_cast<int>(count);
}

std::u16string_view Win32ListBox::Item(int row) const {
    const std::vector<std::size_t>& rows = order_.Rows();
    // The bounds come from the stored order rather than the control's count, so a stale row gives
    // empty text instead of reading past the rows.
    if (source_ == nullptr || row < 0 || static_cast<std::size_t>(row) >= rows.size()) return {};
    return source_->Text(rows[static_cast<std::size_t>(row)]);
}

int Win32ListBox::Find(std::u16string_view text) const {
    return source_ != nullptr ? order_.Find(text) : -1;
}

int Win32ListBox::SelectedRow() const {
    const LRESULT selected = SendMessageW(window_, LB_GETCURSEL, 0, 0);
    return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

void Win32ListBox::SelectRow(int row) {
    // A row of -1 becomes an all-ones WPARAM, which the control takes as no selection.
    SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void Win32ListBox::FitRowHeight(HFONT font) {
    HDC dc = GetDC(window_);
    if (!dc) return;
    // The font is selected into the window's DC only to read its metrics, and the previous object
    // goes back before the DC is released.
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) != FALSE;
    SelectObject(dc, previous);
    ReleaseDC(window_, dc);
    // The height the list gives a row of text in this font.
    if (measured) SendMessageW(window_, LB_SETITEMHEIGHT, 0, std::max<LONG>(metrics.tmHeight, 1));
}

void Win32ListBox::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool focusFrame = !(item.itemState & ODS_NOFOCUSRECT);
    // Only the focus moved (or an empty list has it): the frame is drawn by inverting, so drawing
    // it again takes it away.
    if (item.itemID == static_cast<UINT>(-1) || item.itemAction == ODA_FOCUS) {
        if (focusFrame && (item.itemAction & ODA_FOCUS)) DrawFocusRect(dc, &rect);
        return;
    }
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // A row is also drawn grey when the whole control is disabled, not only when the item state
    // says so.
    const bool disabled = (item.itemState & ODS_DISABLED) != 0 || !IsWindowEnabled(window_);
    // The previous colours are kept so that the control's DC is handed back unchanged.
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF oldText = SetTextColor(dc, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                                          : selected ? COLOR_HIGHLIGHTTEXT
                                                                     : COLOR_WINDOWTEXT));
    HGDIOBJ oldFont = nullptr;
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0))) {
        oldFont = SelectObject(dc, font);
    }
    const std::u16string_view text = Item(static_cast<int>(item.itemID));
    // ETO_OPAQUE fills the whole row rectangle with the background colour, so the highlight and
    // the removal of the old text happen in this one call. The text starts one pixel in from the
    // left edge.
    ExtTextOutW(dc, rect.left + 1, rect.top, ETO_OPAQUE | ETO_CLIPPED, &rect,
                reinterpret_cast<const wchar_t*>(text.data()), static_cast<UINT>(text.size()),
                nullptr);
    if (oldFont) SelectObject(dc, oldFont);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    // The focus frame is drawn last, over the text, by inverting, which is why the focus-only
    // branch above can erase it by drawing it again.
    if (focusFrame && (item.itemState & ODS_FOCUS)) DrawFocusRect(dc, &rect);
}

bool Win32ListBox::AnswerTextRequest(UINT message, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) const {
    if (message != LB_GETTEXT && message != LB_GETTEXTLEN) return false;
    // From another thread the system may have passed a buffer sized for a list without texts.
    if (InSendMessage()) return false;
    // A negative wParam becomes a very large row and fails the bounds check below.
    const auto row = static_cast<std::size_t>(wParam);
    if (source_ == nullptr || row >= order_.Rows().size()) {
        result = LB_ERR;
        return true;
    }
    const std::u16string_view text = source_->Text(order_.Rows()[row]);
    // The length is in characters, without the terminator; this is the whole answer to
    // LB_GETTEXTLEN.
    result = static_cast<LRESULT>(text.size());
    if (message == LB_GETTEXT) {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        if (buffer == nullptr) {
            result = LB_ERR;
            return true;
        }
        // The caller's buffer must hold size + 1 characters. char16_t and wchar_t are both two
        // bytes here, so the bytes are copied unchanged.
        std::memcpy(buffer, text.data(), text.size() * sizeof(wchar_t));
        buffer[text.size()] = L'\0';
    }
    return true;
}

}  // namespace orvane::win32
