// The program's pictures, read when first drawn.
#include "app/qt/QtArt.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPixmapCache>
#include <future>
#include <memory>
#include <vector>

namespace orvane {

namespace {

// Safe on any thread: a QImage is not tied to the display.
QImage ReadImage(const QString& file, const char* format) {
    QImageReader reader(file, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

std::vector<QImage> ReadPngs(const std::vector<QString>& files) {
    std::vector<QImage> images;
    for (const QString& file : files) images.push_back(ReadImage(file, "png"));
    return images;
}

}  // namespace

QPixmap ReadArt(const QString& file, const char* format) {
    const QString key = QStringLiteral("orvane-art:") + file;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    picture = QPixmap::fromImage(ReadImage(file, format));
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
    DeferredIconEngine(QString pattern, QList<int> sizes, ArtReading reading)
        : loaded_(std::make_shared<Loaded>(
              Loaded{std::move(pattern), std::move(sizes), {}, {}, false})) {
        if (reading == ArtReading::OnASecondThread) {
            loaded_->read = std::async(std::launch::async, ReadPngs, Files());
        }
    }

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
        std::future<std::vector<QImage>> read;  // the files, when read on a second thread
        QIcon icon;
        bool done;
    };

    std::vector<QString> Files() const {
        std::vector<QString> files;
        for (const int size : loaded_->sizes) files.push_back(loaded_->pattern.arg(size));
        return files;
    }

    const QIcon& Icon() {
        if (!loaded_->done) {
            const std::vector<QImage> images =
                loaded_->read.valid() ? loaded_->read.get() : ReadPngs(Files());
            for (const QImage& image : images) {
                if (!image.isNull()) loaded_->icon.addPixmap(QPixmap::fromImage(image));
            }
            loaded_->done = true;
        }
        return loaded_->icon;
    }

    std::shared_ptr<Loaded> loaded_;
};

}  // namespace

QIcon DeferredIcon(const QString& pattern, const QList<int>& sizes, ArtReading reading) {
    return QIcon(new DeferredIconEngine(pattern, sizes, reading));
}

}  // namespace orvane
