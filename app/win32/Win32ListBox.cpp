// The list box.
#include "app/win32/Win32ListBox.h"

#include "app/win32/Win32ListOrder.h"
#include "platform/windows/WideText.h"

namespace orvane::win32 {

void Win32ListBox::Clear() { SendMessageW(window_, LB_RESETCONTENT, 0, 0); }

void Win32ListBox::AddItems(const std::vector<std::u16string>& items) {
    // The list's own order, worked out here: its sorted insert would compare each item some
    // twenty times over with a slow comparison, and move every item after it aside.
    const auto locale = static_cast<LCID>(SendMessageW(window_, LB_GETLOCALE, 0, 0));
    const ListOrder sorted = SortedForList(locale, items);
    std::size_t characters = 0;
    for (const std::u16string& item : items) characters += item.size() + 1;
    // Into an empty list the items go in this order; otherwise the list places each itself.
    const bool append = sorted.keyed && SendMessageW(window_, LB_GETCOUNT, 0, 0) == 0;
    SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(window_, LB_INITSTORAGE, items.size(),
                 static_cast<LPARAM>(characters * sizeof(wchar_t)));
    for (const std::size_t item : sorted.order) {
        const auto text = reinterpret_cast<LPARAM>(Wide(items[item]));
        if (append) {
            SendMessageW(window_, LB_INSERTSTRING, static_cast<WPARAM>(-1), text);
        } else {
            SendMessageW(window_, LB_ADDSTRING, 0, text);
        }
    }
    SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window_, nullptr, TRUE);
}

int Win32ListBox::Count() const {
    const LRESULT count = SendMessageW(window_, LB_GETCOUNT, 0, 0);
    return count == LB_ERR ? 0 : static_cast<int>(count);
}

std::u16string Win32ListBox::Item(int row) const {
    if (row < 0) return {};
    const auto item = static_cast<WPARAM>(row);
    const LRESULT length = SendMessageW(window_, LB_GETTEXTLEN, item, 0);
    if (length == LB_ERR || length < 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(window_, LB_GETTEXT, item, reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
    return FromWide(text);
}

int Win32ListBox::SelectedRow() const {
    const LRESULT selected = SendMessageW(window_, LB_GETCURSEL, 0, 0);
    return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

void Win32ListBox::SelectRow(int row) {
    SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

}  // namespace orvane::win32
