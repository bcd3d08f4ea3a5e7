// The banner: a picture drawn at its natural size from the top-left corner, clipped to the box,
// that reports clicks.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace orvane {

class QtPictureBox : public QWidget {
  public:
    QtPictureBox(const QPixmap& picture, std::function<void()> onClick, QWidget* parent);

    const QPixmap& Picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPixmap picture_;
    std::function<void()> onClick_;
    bool pressed_ = false;
};

}  // namespace orvane
