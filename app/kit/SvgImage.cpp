#include "SvgImage.h"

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

} // namespace

QImage zvRenderSvgImage(const QString &path)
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
