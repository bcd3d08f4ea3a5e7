// The banner: a picture drawn from the top-left corner at the window's scale, clipped to the box,
// that reports clicks.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

#include "app/qt/QtArt.h"

namespace orvane {

class QtPictureBox : public QWidget {
  public:
    // `dpi` is the window's logical DPI; the screen's device pixel ratio adds to it. Each
    // picture is read when the box is first drawn at its scale.
    QtPictureBox(BannerFiles pictures, qreal dpi, std::function<void()> onClick, QWidget* parent);

    // The picture drawn at the box's current scale, and the size it is drawn at in the window's
    // pixels; a null pixmap when there is none. Public so that the scale tests see what is drawn.
    QPixmap ChosenPicture() const;
    QSize DrawnSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    BannerFiles pictures_;
    qreal dpi_;
    std::function<void()> onClick_;
    bool pressed_ = false;
};

}  // namespace orvane
