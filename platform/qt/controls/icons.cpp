// The icons embedded from resources/icons.
#include "platform/qt/controls/icons.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QString>

// Resources linked from a static library must be registered by hand.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace zv::qt {
namespace {

constexpr int kIconSize = 32;

QPixmap LoadIcon(int number, const char* suffix, qreal ratio) {
    static const bool initialised = (InitIconResources(), true);
    (void)initialised;
    const QString path = QStringLiteral(":/icons/%1%2.png").arg(number).arg(QLatin1String(suffix));
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};  // the program has no such icon
        }
        // Read as PNG outright: a reader left to guess would load every image-format plugin
        // installed to ask it first, which costs the start-up milliseconds.
        QImageReader reader(&file, "png");
        reader.setAutoDetectImageFormat(false);
        pixmap = QPixmap::fromImage(reader.read());
        QPixmapCache::insert(path, pixmap);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

QPixmap IconPixmap(int number, qreal devicePixelRatio) {
    QPixmap single = LoadIcon(number, "", 1.0);
    if (devicePixelRatio <= 1.0 || single.isNull()) {
        return single;
    }
    QPixmap twice = LoadIcon(number, "@2x", 2.0);
    if (twice.isNull()) {
        return single;
    }
    if (devicePixelRatio >= 2.0) {
        return twice;
    }
    // Scaled here, as QIcon would give the small bitmap for any ratio below 2.
    const int side = qRound(kIconSize * devicePixelRatio);
    QPixmap scaled = twice.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

IconLabel::IconLabel(QWidget* parent, int number) : QLabel(parent), number_(number) {
    setPixmap(IconPixmap(number));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void IconLabel::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    if (drawn_.isNull() || drawnFor_ != ratio) {
        drawn_ = IconPixmap(number_, ratio);
        drawnFor_ = ratio;
    }
    QPainter(this).drawPixmap(0, 0, drawn_);
}

}  // namespace zv::qt
