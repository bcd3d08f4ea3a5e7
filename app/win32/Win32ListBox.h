// The list box: the system's sorted list of texts, one selected at most, filled in one pass.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace orvane::win32 {

// Works on a LISTBOX control made with LBS_SORT and LBS_HASSTRINGS; owns nothing.
class Win32ListBox {
  public:
    explicit Win32ListBox(HWND window) : window_(window) {}

    void Clear();
    // Adds the items where the list's own sorted insert would put them, drawing held off.
    void AddItems(const std::vector<std::u16string>& items);
    int Count() const;
    // The text of item `row`; empty when there is no such item.
    std::u16string Item(int row) const;

    // The selected item's row, -1 when none is.
    int SelectedRow() const;
    // Selects item `row`; a row outside the list clears the selection.
    void SelectRow(int row);

  private:
    HWND window_;
};

}  // namespace orvane::win32
