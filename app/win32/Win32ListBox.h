// The list box: the system's owner-data list box, drawn here from a list's source in sorted order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/ListRowOrder.h"
#include "app/Toolkit.h"

namespace orvane::win32 {

// Works on a LISTBOX control made with kStyle. The control keeps only the count of its
// rows, its selection and its scrolling; this keeps which entry of the source each row shows.
class Win32ListBox {
  public:
    static constexpr DWORD kStyle = LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOTIFY;

    explicit Win32ListBox(HWND window) : window_(window) {}

    HWND Window() const { return window_; }

    void Clear();
    // Sorts the source's entries (those that changed since it last showed it, when it did) and
    // sets the count; selects nothing. With `holdRedraw`, the control is not drawn, nor its
    // scroll bar, until ReleaseRedraw.
    void Show(const ListSource& source, bool holdRedraw = false);
    // Draws the control again after a Show that held it back; nothing otherwise.
    void ReleaseRedraw();
    int Count() const;
    // The text of item `row`; empty when there is no such item.
    std::u16string_view Item(int row) const;

    // The first row that shows `text`, -1 when none does.
    int Find(std::u16string_view text) const;

    // The selected item's row, -1 when none is.
    int SelectedRow() const;
    // Selects item `row` and scrolls it into view; a row outside the list clears the selection.
    void SelectRow(int row);

    // An owner-drawn list's rows keep their height when its font changes: set it to the font's.
    void FitRowHeight(HFONT font);
    // Draws a row as the system's list box draws a text (WM_DRAWITEM).
    void Draw(const DRAWITEMSTRUCT& item) const;
    // LB_GETTEXT and LB_GETTEXTLEN, which the control cannot answer without texts, answered from
    // the source for callers in this thread (the accessibility server among them). True when
    // answered, with `result` the answer.
    bool AnswerTextRequest(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const;

  private:
    HWND window_;
    const ListSource* source_ = nullptr;
    ListRowOrder order_;  // the source's entry shown in each row
    bool redrawHeld_ = false;
};

}  // namespace orvane::win32
