// The banner picture box.
#include "app/qt/QtPictureBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <utility>

#include "app/FormLayout.h"
#include "app/qt/QtArt.h"

namespace orvane {

QtPictureBox::QtPictureBox(BannerFiles pictures, qreal dpi, std::function<void()> onClick,
                           QWidget* parent)
    : QWidget(parent), pictures_(std::move(pictures)), dpi_(dpi), onClick_(std::move(onClick)) {
    // A link in the keyboard order: Enter and Space reach the window, which opens it (FormKeys.h).
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QPixmap QtPictureBox::ChosenPicture() const {
    // The screen's pixels per window pixel come on top of the window's own scale.
    const QString& file = pictures_[BannerPicturesFor(dpi_ / kBaseDpi * devicePixelRatioF())[0]];
    return file.isEmpty() ? QPixmap() : ReadArt(file, "bmp");
}

QSize QtPictureBox::DrawnSize() const {
    const PixelSize size = BannerSizeAt(dpi_ / kBaseDpi);
    return {size.width, size.height};
}

void QtPictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap picture = ChosenPicture();
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint(0, 0), DrawnSize()), picture);
    }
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
