#include "Drawing.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zv {

namespace {

// From the painter's logical coordinates to device pixels: its world and view transforms,
// which take in the device's pixel ratio.
QTransform deviceTransformOf(const QPainter &painter)
{
    return painter.combinedTransform();
}

qreal devicePixelRatioOf(const QPainter &painter)
{
    const qreal scale = std::sqrt(std::abs(deviceTransformOf(painter).determinant()));
    return scale > 0 ? scale : 1.0;
}

// One pass of a box blur of the given radius over one line of alpha values.
void boxBlurLine(const uchar *in, uchar *out, int length, int stride, int radius)
{
    const int window = 2 * radius + 1;
    int sum = 0;
    // Values beyond the ends count as transparent.
    for (int i = 0; i <= radius && i < length; ++i)
        sum += in[i * stride];
    for (int i = 0; i < length; ++i) {
        out[i * stride] = uchar((sum + window / 2) / window);
        const int add = i + radius + 1;
        const int remove = i - radius;
        if (add < length)
            sum += in[add * stride];
        if (remove >= 0)
            sum -= in[remove * stride];
    }
}

// The lines of one band of drawImageOnThisThread(): the raster engine fills on its own
// thread up to 95 spans at a time, and a band crossed by a clip of up to two gaps per line
// stays below that.
constexpr int kBandLines = 32;

} // namespace

void drawImageOnThisThread(QPainter &painter, const QRectF &target, const QImage &image,
                           const QRectF &source)
{
    if (image.isNull() || target.isEmpty())
        return;
    const QRectF from = source.isNull() ? QRectF(image.rect()) : source;
    const QTransform toDevice = painter.deviceTransform();
    const QRectF device = toDevice.mapRect(target);
    if (device.height() <= kBandLines || toDevice.isRotating()) {
        painter.drawImage(target, image, from);
        return;
    }
    // One device line is this many logical units of the target, and this many of the source.
    const qreal lineHeight = target.height() / device.height();
    const qreal sourcePerTarget = from.height() / target.height();
    const auto whole = [](qreal value) { return qFuzzyCompare(value + 1, std::round(value) + 1); };
    const bool copies = toDevice.type() <= QTransform::TxTranslate && whole(device.top())
                        && whole(from.top()) && qFuzzyCompare(from.width(), target.width())
                        && qFuzzyCompare(from.height(), target.height());
    for (qreal top = 0; top < target.height(); top += kBandLines * lineHeight) {
        const qreal height = std::min(kBandLines * lineHeight, target.height() - top);
        const QRectF band(target.left(), target.top() + top, target.width(), height);
        if (copies) {
            // A plain copy: each band from its own lines of the source.
            painter.drawImage(band, image,
                              QRectF(from.left(), from.top() + top * sourcePerTarget,
                                     from.width(), height * sourcePerTarget));
            continue;
        }
        // Scaled: the whole image each time, clipped to the band, so that filtering across
        // the bands' edges reads the same neighbours.
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        painter.drawImage(target, image, from);
        painter.restore();
    }
}

QRectF alignToDevicePixels(const QRectF &rect, qreal ratio)
{
    if (ratio <= 0)
        ratio = 1;
    const qreal left = std::round(rect.left() * ratio) / ratio;
    const qreal top = std::round(rect.top() * ratio) / ratio;
    const qreal right = std::round(rect.right() * ratio) / ratio;
    const qreal bottom = std::round(rect.bottom() * ratio) / ratio;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF alignToDevicePixels(const QPainter &painter, const QRectF &rect)
{
    // Snap in device space, then map back, so that a translated painter snaps correctly.
    const QTransform toDevice = deviceTransformOf(painter);
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    if (!invertible || toDevice.isRotating())
        return alignToDevicePixels(rect, devicePixelRatioOf(painter));
    const QRectF device = toDevice.mapRect(rect);
    const QRectF snapped(QPointF(std::round(device.left()), std::round(device.top())),
                         QPointF(std::round(device.right()), std::round(device.bottom())));
    return fromDevice.mapRect(snapped);
}

QPointF alignToDevicePixels(const QPainter &painter, const QPointF &point)
{
    const QTransform toDevice = deviceTransformOf(painter);
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    if (!invertible)
        return point;
    const QPointF device = toDevice.map(point);
    return fromDevice.map(QPointF(std::round(device.x()), std::round(device.y())));
}

void drawThreePartImage(QPainter &painter, const QRectF &rect, const QImage &start,
                        const QImage &centre, const QImage &end, Qt::Orientation orientation,
                        qreal opacity)
{
    if (rect.isEmpty())
        return;
    const bool horizontal = orientation == Qt::Horizontal;
    // The caps keep their length along the orientation, in logical points.
    auto capLength = [&](const QImage &image) -> qreal {
        if (image.isNull())
            return 0;
        const QSizeF size = image.deviceIndependentSize();
        const qreal across = horizontal ? size.height() : size.width();
        const qreal along = horizontal ? size.width() : size.height();
        const qreal thickness = horizontal ? rect.height() : rect.width();
        // Scaled to the rect's thickness, as the centre is.
        return across > 0 ? along * thickness / across : along;
    };
    const qreal length = horizontal ? rect.width() : rect.height();
    qreal startLength = capLength(start);
    qreal endLength = capLength(end);
    if (startLength + endLength > length && startLength + endLength > 0) {
        const qreal scale = length / (startLength + endLength);
        startLength *= scale;
        endLength *= scale;
    }
    const qreal centreLength = length - startLength - endLength;

    auto part = [&](qreal offset, qreal extent) {
        return horizontal ? QRectF(rect.left() + offset, rect.top(), extent, rect.height())
                          : QRectF(rect.left(), rect.top() + offset, rect.width(), extent);
    };

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!start.isNull() && startLength > 0)
        drawImageOnThisThread(painter, part(0, startLength), start);
    if (!centre.isNull() && centreLength > 0)
        drawImageOnThisThread(painter, part(startLength, centreLength), centre);
    if (!end.isNull() && endLength > 0)
        drawImageOnThisThread(painter, part(length - endLength, endLength), end);
    painter.restore();
}

void drawEdgeLine(QPainter &painter, const QRectF &rect, Qt::Edge edge, const QColor &colour)
{
    if (rect.isEmpty())
        return;
    const qreal pixel = 1.0 / devicePixelRatioOf(painter);
    QRectF line;
    switch (edge) {
    case Qt::LeftEdge:
        line = QRectF(rect.left(), rect.top(), pixel, rect.height());
        break;
    case Qt::RightEdge:
        line = QRectF(rect.right() - pixel, rect.top(), pixel, rect.height());
        break;
    case Qt::TopEdge:
        line = QRectF(rect.left(), rect.top(), rect.width(), pixel);
        break;
    case Qt::BottomEdge:
        line = QRectF(rect.left(), rect.bottom() - pixel, rect.width(), pixel);
        break;
    }
    painter.fillRect(line, colour);
}

QImage blurredShadow(const QImage &mask, int radius, const QColor &colour)
{
    if (mask.isNull())
        return QImage();
    radius = std::max(0, radius);
    const int width = mask.width() + 2 * radius;
    const int height = mask.height() + 2 * radius;

    // The coverage, padded by the radius on every side.
    std::vector<uchar> alpha(size_t(width) * size_t(height), 0);
    const QImage source = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uchar *out = alpha.data() + size_t(y + radius) * size_t(width) + size_t(radius);
        for (int x = 0; x < source.width(); ++x)
            out[x] = uchar(qAlpha(line[x]));
    }

    if (radius > 0) {
        // Three box passes of a third of the radius each approach a Gaussian.
        const int box = std::max(1, (radius + 2) / 3);
        std::vector<uchar> scratch(alpha.size());
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < height; ++y)
                boxBlurLine(alpha.data() + size_t(y) * size_t(width),
                            scratch.data() + size_t(y) * size_t(width), width, 1, box);
            for (int x = 0; x < width; ++x)
                boxBlurLine(scratch.data() + x, alpha.data() + x, height, width, box);
        }
    }

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(mask.devicePixelRatio());
    const int r = colour.red(), g = colour.green(), b = colour.blue(), a = colour.alpha();
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        const uchar *in = alpha.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int coverage = in[x] * a / 255;
            line[x] = qRgba(r * coverage / 255, g * coverage / 255, b * coverage / 255,
                            coverage);
        }
    }
    return shadow;
}

namespace {

// The shape rendered as an alpha mask of bounds (logical) in device pixels; inverted masks
// cover everything but the shape.
QImage shapeMask(const QPainterPath &shape, const QRectF &bounds, qreal ratio, bool inverted)
{
    const QSize size(int(std::ceil(bounds.width() * ratio)),
                     int(std::ceil(bounds.height() * ratio)));
    QImage mask(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    mask.fill(inverted ? Qt::black : Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(ratio, ratio);
    painter.translate(-bounds.topLeft());
    if (inverted)
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(shape, Qt::black);
    painter.end();
    return mask;
}

} // namespace

void drawOuterShadow(QPainter &painter, const QPainterPath &shape, const QPointF &offset,
                     qreal blurRadius, const QColor &colour)
{
    if (shape.isEmpty() || colour.alpha() == 0)
        return;
    const qreal ratio = devicePixelRatioOf(painter);
    const QRectF bounds = shape.boundingRect();
    const int radius = int(std::ceil(std::max<qreal>(0, blurRadius) * ratio));
    const QImage shadow = blurredShadow(shapeMask(shape, bounds, ratio, false), radius, colour);
    const qreal pad = radius / ratio;
    const QRectF target(bounds.left() + offset.x() - pad, bounds.top() + offset.y() - pad,
                        shadow.width() / ratio, shadow.height() / ratio);
    painter.save();
    painter.drawImage(target, shadow);
    painter.restore();
}

void drawInnerShadow(QPainter &painter, const QPainterPath &shape, const QPointF &offset,
                     qreal blurRadius, const QColor &colour)
{
    if (shape.isEmpty() || colour.alpha() == 0)
        return;
    const qreal ratio = devicePixelRatioOf(painter);
    const qreal blur = std::max<qreal>(0, blurRadius);
    const int radius = int(std::ceil(blur * ratio));
    // The outside of the shape, far enough around it that the blur and the offset never
    // reach the mask's own border.
    const qreal margin = blur + std::max(std::abs(offset.x()), std::abs(offset.y())) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QImage shadow = blurredShadow(shapeMask(shape, bounds, ratio, true), radius, colour);
    const qreal pad = radius / ratio;
    const QRectF target(bounds.left() + offset.x() - pad, bounds.top() + offset.y() - pad,
                        shadow.width() / ratio, shadow.height() / ratio);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawImage(target, shadow);
    painter.restore();
}

} // namespace zv
