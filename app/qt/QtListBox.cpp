// The list box over the rows of a list's source.
#include "app/qt/QtListBox.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <string_view>
#include <utility>

namespace orvane {

// The rows of a list's source in the list's order; selectable and nothing else: not edited,
// dragged or checked, so assistive technology announces no more than a list box offers. It keeps
// the order only: each text is read from the source when the view asks for it.
class SourceRows : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    // `rows` lives as long as the model shows it; `change` updates it, within the reset, so that
    // no view reads it halfway.
    template <typename Change>
    void Show(const ListSource* source, const std::vector<std::size_t>* rows, Change change) {
        beginResetModel();
        change();
        source_ = source;
        rows_ = rows;
        endResetModel();
    }

    QString Text(int row) const {
        if (row < 0 || static_cast<std::size_t>(row) >= RowCount()) return {};
        const std::u16string_view text = source_->Text((*rows_)[static_cast<std::size_t>(row)]);
        return QString(reinterpret_cast<const QChar*>(text.data()),
                       static_cast<qsizetype>(text.size()));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(RowCount());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) {
            return {};
        }
        return Text(index.row());
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

  private:
    std::size_t RowCount() const {
        return source_ != nullptr && rows_ != nullptr ? rows_->size() : 0;
    }

    const ListSource* source_ = nullptr;
    const std::vector<std::size_t>* rows_ = nullptr;
};

QtListBox::QtListBox(QWidget* parent) : QListView(parent), model_(new SourceRows(this)) {
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

void QtListBox::Show(const ListSource& source, const ListRowOrder::SortAll& sortAll,
                     const ListRowOrder::Compare& compare) {
    model_->Show(&source, &order_.Rows(), [&] { order_.Update(source, sortAll, compare); });
}

void QtListBox::Clear() {
    model_->Show(nullptr, nullptr, [this] { order_.Clear(); });
}

int QtListBox::Find(std::u16string_view text) const { return order_.Find(text); }

int QtListBox::Count() const { return model_->rowCount(); }

QString QtListBox::Item(int row) const { return model_->Text(row); }

int QtListBox::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void QtListBox::SelectRow(int row) {
    if (row < 0 || row >= Count()) {
        clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
    scrollTo(model_->index(row));
}

void QtListBox::keyPressEvent(QKeyEvent* event) {
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && event->key() == Qt::Key_Delete && onDelete) {
        event->accept();
        return onDelete();
    }
    const QString text = event->text();
    if (plain && text.size() == 1 && text.front().isPrint() && onTyped) {
        event->accept();
        return onTyped(text.front().unicode(), static_cast<std::int64_t>(event->timestamp()));
    }
    QListView::keyPressEvent(event);
}

}  // namespace orvane
