#include "ImageNamed.h"

#include "KitResources.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr qreal kPixelRatio = 2.0;
// The raster engine hands a fill of more than about 96 spans to its worker threads and waits
// for them (starting them on first use), which costs far more than the fill. An anti-aliased
// shape makes several spans a row, so taller images are drawn through clips of this many rows:
// the title bar's gradients and the transport bezel's shaded circle then stay on this thread.
// Each of the application's images comes out as from a single pass (finer bands would not:
// strokes that cross a band's edge change).
constexpr int kSvgBandHeight = 24;

QImage renderSvg(const QString &path)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize points = renderer.defaultSize();
    QImage image(points * kPixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (image.height() <= kSvgBandHeight) {
        renderer.render(&painter);
    } else {
        for (int top = 0; top < image.height(); top += kSvgBandHeight) {
            painter.setClipRect(0, top, image.width(), kSvgBandHeight);
            renderer.render(&painter);
        }
    }
    painter.end();
    image.setDevicePixelRatio(kPixelRatio);
    return image;
}

QHash<QString, QImage> &imageCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

QString withoutExtension(const QString &name)
{
    return name.endsWith(QLatin1String(".png")) ? name.chopped(4) : name;
}

} // namespace

void zvRegisterImage(const QString &name, const QImage &image)
{
    imageCache().insert(withoutExtension(name), image);
}

QImage zvImageNamed(const QString &fullName)
{
    zvInitKitResources();
    QHash<QString, QImage> &cache = imageCache();
    const QString name = withoutExtension(fullName);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;

    QImage image;
    const QString svg = QStringLiteral(":/images/%1.svg").arg(name);
    const QString png = QStringLiteral(":/images/%1.png").arg(name);
    if (QFile::exists(svg))
        image = renderSvg(svg);
    else if (QFile::exists(png))
        image.load(png);
    if (!image.isNull())
        cache.insert(name, image);
    return image;
}
