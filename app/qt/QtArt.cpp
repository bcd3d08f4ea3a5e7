// The program's pictures, read when first drawn.
#include "app/qt/QtArt.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPixmapCache>
#include <memory>

namespace orvane {

QPixmap ReadArt(const QString& file, const char* format) {
    const QString key = QStringLiteral("orvane-art:") + file;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    QImageReader reader(file, format);
    reader.setAutoDetectImageFormat(false);
    picture = QPixmap::fromImage(reader.read());
    if (!picture.isNull()) QPixmapCache::insert(key, picture);
    return picture;
}

BannerFiles ProgramBannerFiles() {
    return {QStringLiteral(":/orvane/banner.bmp"), QStringLiteral(":/orvane/banner-150.bmp"),
            QStringLiteral(":/orvane/banner-200.bmp")};
}

namespace {

// Answers every question about the icon from the icon the files make, made on the first one.
// Copies (QIcon detaches by cloning its engine) share that icon.
class DeferredIconEngine final : public QIconEngine {
  public:
    DeferredIconEngine(QString pattern, QList<int> sizes)
        : loaded_(
              std::make_shared<Loaded>(Loaded{std::move(pattern), std::move(sizes), {}, false})) {}

    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("orvane-deferred"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The size asked for is already in device pixels.
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    // Asked when the icon is set, long before it is drawn: the files are the program's own.
    bool isNull() override {
        return loaded_->done ? loaded_->icon.isNull() : loaded_->sizes.isEmpty();
    }

  private:
    struct Loaded {
        QString pattern;
        QList<int> sizes;
        QIcon icon;
        bool done;
    };

    const QIcon& Icon() {
        if (!loaded_->done) {
            for (const int size : loaded_->sizes) {
                const QPixmap picture = ReadArt(loaded_->pattern.arg(size), "png");
                if (!picture.isNull()) loaded_->icon.addPixmap(picture);
            }
            loaded_->done = true;
        }
        return loaded_->icon;
    }

    std::shared_ptr<Loaded> loaded_;
};

}  // namespace

QIcon DeferredIcon(const QString& pattern, const QList<int>& sizes) {
    return QIcon(new DeferredIconEngine(pattern, sizes));
}

}  // namespace orvane
