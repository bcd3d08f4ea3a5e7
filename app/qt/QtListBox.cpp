// The list box over a model of plain texts.
#include "app/qt/QtListBox.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStringListModel>

namespace orvane {

namespace {

// A string list model whose items can be selected and nothing else: not edited, dragged or
// checked, so assistive technology announces no more than a list box offers.
class ReadOnlyTexts : public QStringListModel {
  public:
    using QStringListModel::QStringListModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }
};

}  // namespace

QtListBox::QtListBox(QWidget* parent) : QListView(parent), model_(new ReadOnlyTexts(this)) {
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

QStringList QtListBox::Items() const { return model_->stringList(); }

void QtListBox::SetItems(const QStringList& items) { model_->setStringList(items); }

int QtListBox::Count() const { return model_->rowCount(); }

QString QtListBox::Item(int row) const {
    if (row < 0 || row >= Count()) return {};
    return model_->index(row).data(Qt::DisplayRole).toString();
}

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
