// The banner: a picture drawn from the top-left corner at the window's scale, clipped to the box,
// that reports clicks.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvane {

// One picture of the banner and the scale it was drawn for (1 at 100%): the picture itself, or
// the BMP resource it is read from when the box is first drawn at that scale.
struct ScaledPicture {
    double scale = 1;
    QPixmap picture;
    QString file;
};
using BannerPictures = std::vector<ScaledPicture>;

class QtPictureBox : public QWidget {
  public:
    // `dpi` is the window's logical DPI; the screen's device pixel ratio adds to it.
    QtPictureBox(BannerPictures pictures, qreal dpi, std::function<void()> onClick,
                 QWidget* parent);

    // The picture drawn at the box's current scale, and the size it is drawn at in the window's
    // pixels; a null pixmap when there is none. Public so that the scale tests see what is drawn.
    QPixmap ChosenPicture() const;
    QSize DrawnSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    BannerPictures pictures_;
    qreal dpi_;
    std::function<void()> onClick_;
    bool pressed_ = false;
};

}  // namespace orvane
