// The list box: a list view over the rows of a list's source, one selected at most, none editable.
#pragma once

#include <QListView>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "app/ListRowOrder.h"
#include "app/Toolkit.h"

namespace orvane {

class SourceRows;

// Its selectionModel() reports every change of selection, by the user or by code.
class QtListBox : public QListView {
  public:
    explicit QtListBox(QWidget* parent);

    // Shows the source's entries in the order `order` keeps for it, read from the source as the
    // view needs them; the view is told of one reset, whatever their number. Selects nothing.
    void Show(const ListSource& source, const ListRowOrder::SortAll& sortAll,
              const ListRowOrder::Compare& compare);
    void Clear();
    int Count() const;
    // The text of item `row`; empty when there is no such item.
    QString Item(int row) const;
    // The first row that shows `text`, -1 when none does.
    int Find(std::u16string_view text) const;

    // The selected item's row, -1 when none is.
    int SelectedRow() const;
    // Selects item `row`, makes it current and scrolls to it; a row outside the list clears both.
    void SelectRow(int row);

    // Keys the window decides on: Delete, and characters typed to select an item (with the
    // event's time). Enter and Esc go on to the window, as the view leaves them.
    std::function<void()> onDelete;
    std::function<void(char16_t, std::int64_t)> onTyped;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The view's own search by typing is replaced by onTyped.
    void keyboardSearch(const QString&) override {}

  private:
    SourceRows* model_;
    ListRowOrder order_;
};

}  // namespace orvane
