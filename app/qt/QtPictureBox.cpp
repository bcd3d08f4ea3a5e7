// The banner picture box.
#include "app/qt/QtPictureBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <utility>

namespace orvane {

QtPictureBox::QtPictureBox(const QPixmap& picture, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), picture_(picture), onClick_(std::move(onClick)) {
    // It keeps its place in the keyboard order, but like any picture box it answers only to the
    // mouse: a key press opens nothing.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void QtPictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void QtPictureBox::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// A click is a left press and release inside the box, as with a button.
void QtPictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) onClick_();
}

}  // namespace orvane
